// The text dialog driven through its real controls, editing records in
// the object buffer.
#include "dialogs/edit_text_dialog.h"

#include <cstring>
#include <functional>

#include "dialogs/dialog_messages.h"
#include "platform/harness/harness_system.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/panels/object_records.h"

namespace {

using panels_test::Bytes;
using panels_test::Record;

// Checks that confirming the text dialog rewrites one variable-length record in the object buffer,
// shifts the records behind it and keeps objectBytesUsed in step, while a cancel, a failed
// allocation or an unsuitable offset leaves the bytes as they were. The fixture packs a line, a
// text and a rectangle into the block and points tracking.editTextOffset at the text. The tests
// take a copy with BufferBytes, run the dialog, and compare the buffer with that copy or with the
// image WithText builds from it.
constexpr rec::FRect kBox{1.0f, 1.0f, 3.0f, 2.0f};

class EditTextDialogTest : public DialogsTest {
  protected:
    // A line, the text "Hello" and a rectangle; the dialog edits the text.
    void SetUp() override {
        DialogsTest::SetUp();
        Bytes records = Record(OB_LINE, kBox);
        // The text record starts where the line record ends, so the offset is taken before the
        // text is appended.
        textOffset_ = static_cast<std::uint32_t>(records.size());
        const Bytes text = Record(OB_TEXT, kBox, "Hello");
        records.insert(records.end(), text.begin(), text.end());
        const Bytes rect = Record(OB_RECTANGLE, kBox);
        records.insert(records.end(), rect.begin(), rect.end());
        // 1024 bytes leave far more room than the three short records take; the tests about
        // growing the block pass tighter sizes.
        SetBuffer(records, 1024);
        tracking.editTextOffset = textOffset_;
    }

    // Replaces the whole buffer and writes the end byte behind the records. That byte is not
    // counted in objectBytesUsed, so blockSize must be at least records.size() + 1.
    static void SetBuffer(const Bytes& records, std::uint32_t blockSize) {
        const HGLOBAL h = GlobalReAlloc(objects.hObjects, blockSize, GMEM_MOVEABLE);
        ASSERT_TRUE(h);
        // Reallocating a moveable block may give back a different handle, so the new one is stored
        // for the code under test to find.
        objects.hObjects = h;
        LockedBlock block(h);
        std::memcpy(block.data(), records.data(), records.size());
        block.data()[records.size()] = OB_END;
        objects.objectBytesUsed = static_cast<std::uint32_t>(records.size());
    }

    // The records and the end byte.
    static Bytes BufferBytes() {
        LockedBlock block(objects.hObjects);
        // Takes the end byte too, so that comparing two copies also catches an end byte that was
        // lost or misplaced.
        return Bytes(block.data(), block.data() + objects.objectBytesUsed + 1);
    }

    // What the buffer must hold once the text record at offset has the text
    // t: its header, t and its zero, whatever followed the old text's zero
    // before the trailing length, the new length at both ends, then the
    // later records unchanged.
    static Bytes WithText(const Bytes& buffer, std::uint32_t offset, const std::string& t) {
        const BYTE* r = buffer.data() + offset;
        const std::uint32_t length = rec::Length(r);
        // strlen stops at the first zero, which may come well before the record's end, so this can
        // be less than the room the record has for text.
        const std::uint32_t old =
            static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char*>(r + rec::kText)));
        Bytes out(buffer.begin(), buffer.begin() + offset + rec::kText);
        out.insert(out.end(), t.begin(), t.end());
        // Starts at the old text's own zero and stops before the two bytes of trailing length, so
        // the terminator comes along with whatever followed it. For "Hi\0pad5!" old is 2, and the
        // zero and "pad5!" land behind the new text.
        out.insert(out.end(), r + rec::kText + old, r + length - 2);
        // Room for the trailing length. It has to exist before newLength is taken, which counts
        // it, and before SetLength fills in the record's lengths.
        out.push_back(0);
        out.push_back(0);
        const std::uint32_t newLength = static_cast<std::uint32_t>(out.size()) - offset;
        rec::SetLength(out.data() + offset, static_cast<std::uint16_t>(newLength));
        // Appended after the length is taken, since newLength counts everything from offset to the
        // end of out. The buffer's end byte comes along as the last byte.
        out.insert(out.end(), buffer.begin() + offset + length, buffer.end());
        return out;
    }

    // Types t over the text and confirms with OK.
    static void QueueEdit(const std::string& t) {
        // Captures t by value, because the step runs later, when the temporary string made from a
        // literal argument is already gone.
        harness::OnIdle([t](HWND dlg) {
            harness::SetControlText(GetDlgItem(dlg, kTextEdit), t);
            Click(dlg, IDOK);
        });
    }

    std::uint32_t textOffset_ = 0;
};

TEST_F(EditTextDialogTest, LongerAndShorterTextsMoveTheLaterRecords) {
    const Bytes original = BufferBytes();
    const std::uint32_t used = objects.objectBytesUsed;
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "Quillmar - Edit Text...");
        EXPECT_EQ(ItemText(dlg, kTextEdit), "Hello");
        harness::SetControlText(GetDlgItem(dlg, kTextEdit), "Hello, World");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 1);
    const Bytes longer = BufferBytes();
    // "Hello" has 5 characters and "Hello, World" 12, so the buffer grows by 7.
    EXPECT_EQ(objects.objectBytesUsed, used + 7);
    EXPECT_EQ(longer, WithText(original, textOffset_, "Hello, World"));
    // A text record takes 121 bytes with an empty text, plus one for each character. The rectangle
    // must therefore begin 133 bytes after the start of the text record.
    EXPECT_EQ(rec::Length(longer.data() + textOffset_), 121 + 12);
    EXPECT_EQ(rec::Kind(longer.data() + textOffset_ + 133), OB_RECTANGLE);

    QueueEdit("Hello");
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 1);
    EXPECT_EQ(objects.objectBytesUsed, used);
    // Going back to the first text must restore the buffer byte for byte, with nothing left over
    // from the longer one.
    EXPECT_EQ(BufferBytes(), original);
    // Neither marks the document: the view's undo snapshot before it does.
    EXPECT_EQ(objects.documentDirty, 0);
}

TEST_F(EditTextDialogTest, AnEmptyTextLeavesOnlyTheZeroByte) {
    const Bytes original = BufferBytes();
    QueueEdit("");
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 1);
    const Bytes now = BufferBytes();
    EXPECT_EQ(now, WithText(original, textOffset_, ""));
    // The record shrinks from 126 bytes to the 121 it takes without characters, and both of its
    // length fields must say so.
    EXPECT_EQ(rec::Length(now.data() + textOffset_), 121);
    EXPECT_EQ(now[textOffset_ + rec::kText], 0);
    EXPECT_EQ(rec::TrailingLength(now.data() + textOffset_), 121);
}

TEST_F(EditTextDialogTest, EnterConfirmsAndCtrlEnterBreaksTheLine) {
    const Bytes original = BufferBytes();
    harness::OnIdle([](HWND dlg) {
        const HWND edit = GetDlgItem(dlg, kTextEdit);
        harness::SetControlText(edit, "one");
        // With Ctrl held, Enter puts a line break into the edit, stored as the two bytes CR and
        // LF. Without it, the same key in the same control ends the dialog as OK does.
        harness::PressKey(edit, VK_RETURN, /*ctrl=*/true);
        harness::TypeText(edit, "two");
        harness::PressKey(edit, VK_RETURN);
    });
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 1);
    EXPECT_EQ(BufferBytes(), WithText(original, textOffset_, "one\r\ntwo"));
}

// Text that a file brought in may end before its record does: the bytes
// between its zero and the trailing length move with the zero.
TEST_F(EditTextDialogTest, BytesAfterTheTextsZeroStayWithIt) {
    // The line record comes first again, so textOffset_ still names the start of the text record.
    Bytes records = Record(OB_LINE, kBox);
    // The length 8 is given because the string contains a zero: two characters, the zero and five
    // more bytes.
    const Bytes text = Record(OB_TEXT, kBox, std::string("Hi\0pad5!", 8));
    records.insert(records.end(), text.begin(), text.end());
    SetBuffer(records, 1024);
    const Bytes original = BufferBytes();
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(ItemText(dlg, kTextEdit), "Hi");
        harness::SetControlText(GetDlgItem(dlg, kTextEdit), "Hello");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 1);
    const Bytes now = BufferBytes();
    EXPECT_EQ(now, WithText(original, textOffset_, "Hello"));
    // Five characters replace two, which adds 3; the bytes behind the zero keep their number.
    EXPECT_EQ(rec::Length(now.data() + textOffset_), text.size() + 3);
}

TEST_F(EditTextDialogTest, CancelEscapeAndTheCloseBoxChangeNothing) {
    const Bytes original = BufferBytes();
    const std::function<void(HWND)> endings[] = {
        [](HWND dlg) { Click(dlg, IDCANCEL); },
        [](HWND dlg) { harness::PressKey(GetDlgItem(dlg, kTextEdit), VK_ESCAPE); },
        [](HWND dlg) { SendMessage(dlg, WM_CLOSE, 0, 0); },
    };
    for (const auto& end : endings) {
        // The change is typed before the dialog ends, so an ending that saved it by mistake would
        // show in the bytes.
        harness::OnIdle([&](HWND dlg) {
            harness::SetControlText(GetDlgItem(dlg, kTextEdit), "Something much longer");
            end(dlg);
        });
        EXPECT_EQ(RunEditTextDialog(app.hwndMain), 0);
        EXPECT_EQ(BufferBytes(), original);
        // BufferBytes returns the end byte as well, which objectBytesUsed does not count.
        EXPECT_EQ(objects.objectBytesUsed, original.size() - 1);
    }
}

TEST_F(EditTextDialogTest, TheEditButtonsWorkOnTheEditsSelection) {
    const Bytes original = BufferBytes();
    harness::OnIdle([](HWND dlg) {
        const HWND edit = GetDlgItem(dlg, kTextEdit);
        // lParam packs the start and end of the selection: 0 to 2 selects "He". Cutting it leaves
        // "llo", and pasting at position 3 then gives "lloHe".
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 2));
        Click(dlg, kTextCut);
        EXPECT_EQ(ItemText(dlg, kTextEdit), "llo");
        // Clicking the button must leave the focus in the edit, so that typing goes on there.
        EXPECT_EQ(GetFocus(), edit);
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(3, 3));
        Click(dlg, kTextPaste);
        EXPECT_EQ(ItemText(dlg, kTextEdit), "lloHe");
        // Copying the first "l" must not alter the text. The paste at position 5 then adds "l" and
        // not "He", which shows that the copy replaced what the cut had put on the clipboard.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 1));
        Click(dlg, kTextCopy);
        EXPECT_EQ(ItemText(dlg, kTextEdit), "lloHe");
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(5, 5));
        Click(dlg, kTextPaste);
        EXPECT_EQ(ItemText(dlg, kTextEdit), "lloHel");
        // Removes "llo" from "lloHel", leaving "Hel".
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 3));
        Click(dlg, kTextClear);
        EXPECT_EQ(ItemText(dlg, kTextEdit), "Hel");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 1);
    EXPECT_EQ(BufferBytes(), WithText(original, textOffset_, "Hel"));
}

TEST_F(EditTextDialogTest, WithoutMemoryNothingChanges) {
    // A block with no spare byte must grow for a longer text.
    const Bytes original = BufferBytes();
    // SetBuffer writes an end byte of its own, so the copied one is left out.
    SetBuffer(Bytes(original.begin(), original.end() - 1), objects.objectBytesUsed + 2);
    // Read back rather than assumed, since a block may come out larger than was asked for.
    const DWORD size = GlobalSize(objects.hObjects);
    harness::OnIdle([](HWND dlg) {
        harness::SetControlText(GetDlgItem(dlg, kTextEdit), "Hello, World");
        // Armed inside the step, just before OK, so that the failure falls on saving the text and
        // not on opening the dialog.
        platform::test::FailNextAllocations(1);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 0);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    // The frame owns the message, not the dialog, and the result 0 above is the same as after a
    // cancel.
    EXPECT_EQ(harness::MessageBoxes()[0].owner, app.hwndMain);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "Low on Memory,\nUnable to change the text.");
    EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar - ERROR");
    EXPECT_EQ(harness::MessageBoxes()[0].type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(BufferBytes(), original);
    EXPECT_EQ(GlobalSize(objects.hObjects), size);

    // A shorter text needs no memory.
    QueueEdit("Hey");
    // Armed before the dialog opens, yet the edit must succeed: three characters for five make the
    // record 2 bytes shorter, so it fits where it is.
    platform::test::FailNextAllocations(1);
    EXPECT_EQ(RunEditTextDialog(app.hwndMain), 1);
    EXPECT_EQ(BufferBytes(), WithText(original, textOffset_, "Hey"));
}

// The buffer's limit: objectBytesUsed + 2 may reach 65280, never pass it.
TEST_F(EditTextDialogTest, ALongerTextMayFillTheBufferToItsLimitButNotPast) {
    // The edit adds 7 bytes. Starting at 65280 - 9 = 65271 it ends at 65278, and 65278 + 2 just
    // meets the limit; starting one byte higher it would pass it.
    for (const std::uint32_t used : {kObjectBufferLimit - 2 - 7, kObjectBufferLimit - 2 - 6}) {
        SCOPED_TRACE(used);
        harness::ClearMessageBoxes();
        Bytes records = Record(OB_TEXT, kBox, "Hello");
        // A second text record fills the buffer up to used. For 65271 bytes, "Hello" takes 126 and
        // the second record's base 121, which leaves 65024 filler characters.
        const std::size_t filler = used - records.size() - rec::kTextBaseLength;
        const Bytes big = Record(OB_TEXT, kBox, std::string(filler, 'x'));
        records.insert(records.end(), big.begin(), big.end());
        ASSERT_EQ(records.size(), used);
        SetBuffer(records, used + 2);
        // The record to edit now comes first, so the big one behind it has to move.
        tracking.editTextOffset = 0;
        const Bytes original = BufferBytes();
        QueueEdit("Hello, World");
        const bool fits = used + 7 + 2 == kObjectBufferLimit;
        EXPECT_EQ(RunEditTextDialog(app.hwndMain), fits ? 1 : 0);
        if (fits) {
            EXPECT_TRUE(harness::MessageBoxes().empty());
            EXPECT_EQ(BufferBytes(), WithText(original, 0, "Hello, World"));
            EXPECT_EQ(objects.objectBytesUsed + 2, kObjectBufferLimit);
        } else {
            ASSERT_EQ(harness::MessageBoxes().size(), 1u);
            EXPECT_EQ(harness::MessageBoxes()[0].text, kMsgTextNoMemory);
            EXPECT_EQ(BufferBytes(), original);
            EXPECT_EQ(objects.objectBytesUsed, used);
        }
    }
}

// The dialog ends as it opens, changing nothing, unless the offset names a
// whole text record.
TEST_F(EditTextDialogTest, OnlyAWholeTextRecordIsEdited) {
    const Bytes original = BufferBytes();
    const std::uint32_t used = objects.objectBytesUsed;
    // used is the value objectBytesUsed gets for the case. Just the last case changes it, so that
    // the records end 100 bytes into the 126-byte text record.
    const struct {
        const char* what;
        std::uint32_t offset;
        std::uint32_t used;
    } cases[] = {
        {"a line", 0, used},
        {"inside a record", 5, used},
        {"inside the text record", textOffset_ + 1, used},
        {"the end byte", used, used},
        {"past the end", 100000, used},
        // objectBytesUsed ends inside the text record.
        {"a cut record", textOffset_, textOffset_ + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tracking.editTextOffset = c.offset;
        objects.objectBytesUsed = c.used;
        // Never shown: a shown dialog would wait for a script that is not there.
        EXPECT_EQ(Run("EditTextDlgBox", EDITTEXTDLGPROC), 0);
        // Put back before BufferBytes, which takes the size of its copy from objectBytesUsed.
        objects.objectBytesUsed = used;
        EXPECT_EQ(BufferBytes(), original);
    }
}

}  // namespace
