// The text dialog: edits the text of one text record in place, moving the
// bytes after it when its length changes.
#include "dialogs/edit_text_dialog.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dialog_messages.h"
#include "model/object_buffer.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "resources/dialogs.h"
#include "state/app.h"
#include "view/handles.h"

namespace {

constexpr int kTextLimit = 16384;

// The text's length when the dialog opened.
std::uint32_t oldTextLength = 0;

// The text record at offset, or null unless it starts at a record boundary,
// lies whole below objectBytesUsed (with the end byte inside the block) and
// holds its text's zero byte before its trailing length.
BYTE* FindTextRecord(const LockedBlock& block, std::uint32_t offset, std::uint32_t* textLength) {
    BYTE* p = block.data();
    const std::uint32_t used = objects.objectBytesUsed;
    if (p == nullptr || used >= block.size()) {
        return nullptr;
    }
    std::uint32_t at = 0;
    while (at < offset) {
        at = NextRecordOffset(p, used, at);
        if (at == 0) {
            return nullptr;
        }
    }
    if (at != offset || NextRecordOffset(p, used, at) == 0) {
        return nullptr;
    }
    BYTE* r = p + offset;
    const std::uint32_t length = rec::Length(r);
    if (rec::Kind(r) != OB_TEXT || length < rec::kTextBaseLength) {
        return nullptr;
    }
    const void* zero = std::memchr(r + rec::kText, 0, length - 2 - rec::kText);
    if (zero == nullptr) {
        return nullptr;
    }
    *textLength = static_cast<std::uint32_t>(static_cast<const BYTE*>(zero) - (r + rec::kText));
    return r;
}

// The edit's text up to its first zero byte, if it has one.
std::string EditText(HWND dlg) {
    const auto size = static_cast<int>(SendDlgItemMessage(dlg, kTextEdit, WM_GETTEXTLENGTH, 0, 0));
    std::vector<char> text(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
    GetDlgItemText(dlg, kTextEdit, text.data(), static_cast<int>(text.size()));
    return std::string(text.data());
}

// OK's steps; the dialog's result.
int ChangeText(HWND dlg) {
    const std::string text = EditText(dlg);
    const std::uint32_t offset = tracking.editTextOffset;
    std::uint32_t length = 0;
    {
        LockedBlock block(objects.hObjects);
        if (FindTextRecord(block, offset, &length) == nullptr || length != oldTextLength) {
            return 0;
        }
    }
    const std::int64_t delta =
        static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(oldTextLength);
    if (delta > 0 && (delta > INT32_MAX || !EnsureObjectRoom(static_cast<std::uint32_t>(delta)))) {
        MessageBox(app.hwndMain, kMsgTextNoMemory, kDialogErrorCaption, MB_OK);
        return 0;
    }
    // The block may have moved while it grew.
    LockedBlock block(objects.hObjects);
    BYTE* r = FindTextRecord(block, offset, &length);
    const std::uint32_t used = objects.objectBytesUsed;
    if (r == nullptr || static_cast<std::int64_t>(used) + delta + 1 > block.size()) {
        return 0;
    }
    // The text's zero byte, the trailing length, the later records and the
    // end byte.
    BYTE* from = r + rec::kText + oldTextLength;
    const std::size_t count = block.data() + used + 1 - from;
    std::memmove(from + delta, from, count);
    objects.objectBytesUsed = static_cast<std::uint32_t>(used + delta);
    std::memcpy(r + rec::kText, text.c_str(), text.size() + 1);
    rec::SetLength(r, static_cast<std::uint16_t>(rec::Length(r) + delta));
    return 1;
}

}  // namespace

BOOL EDITTEXTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            std::string text;
            {
                LockedBlock block(objects.hObjects);
                std::uint32_t length = 0;
                const BYTE* r = FindTextRecord(block, tracking.editTextOffset, &length);
                if (r == nullptr) {
                    EndDialog(dlg, 0);
                    return TRUE;
                }
                text.assign(reinterpret_cast<const char*>(r + rec::kText), length);
                oldTextLength = length;
            }
            SendDlgItemMessage(dlg, kTextEdit, EM_LIMITTEXT, kTextLimit, 0);
            SetDlgItemText(dlg, kTextEdit, text.c_str());
            return TRUE;
        }
        case WM_COMMAND: {
            if (HIWORD(lParam) != BN_CLICKED) {
                return FALSE;
            }
            const int id = LOWORD(wParam);
            switch (id) {
                case IDOK:
                    EndDialog(dlg, ChangeText(dlg));
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dlg, 0);
                    return TRUE;
                case kTextCut:
                case kTextCopy:
                case kTextPaste:
                case kTextClear: {
                    static constexpr UINT kEditCommands[] = {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR};
                    SendDlgItemMessage(dlg, kTextEdit, kEditCommands[id - kTextCut], 0, 0);
                    SetFocus(GetDlgItem(dlg, kTextEdit));
                    return TRUE;
                }
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

int RunEditTextDialog(HWND owner) {
    const int result = DialogBox(app.hInstance, "EditTextDlgBox", owner, EDITTEXTDLGPROC);
    return result > 0 ? result : 0;
}
