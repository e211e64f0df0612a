// The Open and Save dialogs: a name edit over the lists of the current
// directory, patterns that move between directories, and the rule that a
// drawing's name may leave out its ".QMD".
#include "files/file_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

#include "files/document_name.h"
#include "resources/file_dialogs.h"

std::string currentFileSpec = "*.QMD";

namespace {

constexpr WPARAM kEditLimit = 80;
constexpr char kDrawingExtension[] = ".QMD";
constexpr std::size_t kDrawingExtensionLength = sizeof kDrawingExtension - 1;
constexpr UINT kPlainFiles = DDL_READWRITE;
constexpr UINT kDirectoriesOnly = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;

// What the dialog that is open hands back when it ends.
struct FileDialogRun {
    std::string name;  // the name being edited, as last taken from the edit
    OFSTRUCT record;   // the chosen file
    int existed = 0;
};

// The run of each open dialog, by its window: a dialog opened while
// another one runs has its own.
std::map<std::uint32_t, FileDialogRun*>& Runs() {
    static std::map<std::uint32_t, FileDialogRun*> runs;
    return runs;
}

// The run of dlg, taken from WM_INITDIALOG's parameter and let go when the
// dialog goes; null before and after.
FileDialogRun* RunOf(HWND dlg, UINT msg, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        Runs()[dlg.value] = reinterpret_cast<FileDialogRun*>(lParam);
    }
    const auto it = Runs().find(dlg.value);
    FileDialogRun* run = it == Runs().end() ? nullptr : it->second;
    if (msg == WM_DESTROY && it != Runs().end()) {
        Runs().erase(it);
        return nullptr;
    }
    return run;
}

bool IsPattern(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

std::string LastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void FocusName(HWND dlg, bool selectAll) {
    const HWND edit = GetDlgItem(dlg, kFileNameEdit);
    SetFocus(edit);
    if (selectAll) {
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
    }
}

void EnableOkForName(HWND dlg) {
    EnableWindow(GetDlgItem(dlg, IDOK), GetWindowTextLength(GetDlgItem(dlg, kFileNameEdit)) > 0);
}

void ListDirectories(HWND dlg) {
    std::string all = "*.*";
    DlgDirList(dlg, &all, kFileDirectoryList, kFileDirectoryText, kDirectoriesOnly);
}

// Lists the files path picks, moving to its directory; the pattern that
// is left becomes the one of every later Open dialog.
bool MoveAndList(HWND dlg, std::string path) {
    if (!DlgDirList(dlg, &path, kFileList, kFileDirectoryText, kPlainFiles)) {
        return false;
    }
    currentFileSpec = path;
    SetDlgItemFileName(dlg, kFileNameEdit, currentFileSpec);
    ListDirectories(dlg);
    FocusName(dlg, true);
    return true;
}

bool HasDrawingExtension(const std::string& name) {
    if (name.size() < kDrawingExtensionLength) {
        return false;
    }
    const std::string tail = name.substr(name.size() - kDrawingExtensionLength);
    return std::equal(tail.begin(), tail.end(), kDrawingExtension, [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
}

// The file text names, else that name with ".QMD" after it (the extension
// in any case): the name that found it and its resolved path, or false.
bool FindDrawing(const std::string& text, std::string* name, OFSTRUCT* record) {
    if (OpenFile(text.c_str(), record, OF_EXIST) == 0) {
        *name = text;
        return true;
    }
    OFSTRUCT parsed;
    // A typed drawing extension in another case than the file's.
    if (HasDrawingExtension(text) && OpenFile(text.c_str(), &parsed, OF_PARSE) == 0) {
        const std::string found = FindFileSuffixAnyCase(parsed.path, kDrawingExtensionLength);
        if (!found.empty()) {
            *name = text.substr(0, text.size() - kDrawingExtensionLength) +
                    found.substr(found.size() - kDrawingExtensionLength);
            record->path = found;
            return true;
        }
    }
    const std::string withExtension = text + kDrawingExtension;
    if (OpenFile(withExtension.c_str(), &parsed, OF_PARSE) != 0) {
        return false;
    }
    const std::string found = FindFileSuffixAnyCase(parsed.path, kDrawingExtensionLength);
    if (found.empty()) {
        return false;
    }
    *name = text + found.substr(found.size() - kDrawingExtensionLength);
    record->path = found;
    return true;
}

void OpenPressed(HWND dlg, FileDialogRun* run) {
    std::string text = GetDlgItemFileName(dlg, kFileNameEdit);
    if (text.empty()) {
        MessageBeep(0);
        FocusName(dlg, true);
        return;
    }
    if (text.back() == '/') {
        text += currentFileSpec;
    }
    run->name = text;
    // Names here may hold '*' and '?': an existing file of that very name
    // is opened, not taken as a pattern.
    OFSTRUCT exact;
    if (IsPattern(text) && OpenFile(text.c_str(), &exact, OF_EXIST) != 0) {
        if (!MoveAndList(dlg, text)) {
            MessageBeep(0);
            FocusName(dlg, true);
        }
        return;
    }
    if (MoveAndList(dlg, text + "/" + currentFileSpec)) {
        return;  // it was a directory
    }
    std::string name;
    OFSTRUCT record;
    if (!FindDrawing(text, &name, &record)) {
        MessageBeep(0);
        FocusName(dlg, false);
        return;
    }
    run->name = name;
    run->record = record;
    EndDialog(dlg, 1);
}

void SelectedFileToName(HWND dlg) {
    std::string selected;
    DlgDirSelect(dlg, &selected, kFileList);
    if (!selected.empty()) {
        SetDlgItemFileName(dlg, kFileNameEdit, selected);
    }
}

void SelectedDirectoryToName(HWND dlg) {
    std::string selected;
    if (DlgDirSelect(dlg, &selected, kFileDirectoryList)) {
        SetDlgItemFileName(dlg, kFileNameEdit, selected + currentFileSpec);
    }
}

// A name of the Save dialog: resolved, given ".QMD" when its file part has
// no dot (an existing file with the extension in another case is taken
// instead), and checked without creating anything.
void SaveOkPressed(HWND dlg, FileDialogRun* run) {
    FocusName(dlg, false);
    std::string text = GetDlgItemFileName(dlg, kFileNameEdit);
    run->name = text;
    const std::string typedPart = LastPart(text);
    OFSTRUCT record;
    // A directory or a pattern names no file to write.
    // A pattern names no file to write, unless a file of that very name is there.
    const bool pattern = IsPattern(typedPart) && OpenFile(text.c_str(), &record, OF_EXIST) != 0;
    if (typedPart.empty() || typedPart == "." || typedPart == ".." || pattern ||
        OpenFile(text.c_str(), &record, OF_PARSE) != 0) {
        MessageBeep(0);
        return;
    }
    const bool noDot = LastPart(record.path).find('.') == std::string::npos;
    if (noDot) {
        text += kDrawingExtension;
        OpenFile(text.c_str(), &record, OF_PARSE);
    }
    // A drawing's extension in another case than an existing file's is that file.
    if (noDot || HasDrawingExtension(text)) {
        const std::string existing = FindFileSuffixAnyCase(record.path, kDrawingExtensionLength);
        if (!existing.empty()) {
            record.path = existing;
        }
    }
    int existed;
    if (OpenFile(nullptr, &record, OF_REOPEN | OF_EXIST | OF_WRITE) == 0) {
        existed = 1;
    } else if (CanCreateFile(record.path)) {
        existed = 0;
    } else {
        MessageBeep(0);
        return;
    }
    run->name = LastPart(record.path);
    run->record = record;
    run->existed = existed;
    EndDialog(dlg, 1);
}

}  // namespace

BOOL FILEOPENDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    FileDialogRun* const run = RunOf(dlg, msg, lParam);
    if (run == nullptr) {
        return FALSE;
    }
    switch (msg) {
        case WM_INITDIALOG: {
            SendDlgItemMessage(dlg, kFileNameEdit, EM_LIMITTEXT, kEditLimit, 0);
            std::string spec = currentFileSpec;
            DlgDirList(dlg, &spec, kFileList, kFileDirectoryText, kPlainFiles);
            ListDirectories(dlg);
            run->name = currentFileSpec;
            SetDlgItemFileName(dlg, kFileNameEdit, currentFileSpec);
            SendDlgItemMessage(dlg, kFileNameEdit, EM_SETSEL, 0, MAKELPARAM(0, -1));
            return TRUE;  // the edit comes first: it takes the focus
        }
        case WM_COMMAND: {
            const WORD code = HIWORD(lParam);
            switch (LOWORD(wParam)) {
                case IDOK:
                    if (code == BN_CLICKED) {
                        OpenPressed(dlg, run);
                    }
                    return TRUE;
                case IDCANCEL:
                    if (code == BN_CLICKED) {
                        EndDialog(dlg, 0);
                    }
                    return TRUE;
                case kFileNameEdit:
                    if (code == EN_CHANGE) {
                        EnableOkForName(dlg);
                    }
                    return TRUE;
                case kFileList:
                    if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                        SelectedFileToName(dlg);
                    }
                    if (code == LBN_DBLCLK) {
                        OpenPressed(dlg, run);
                    }
                    return TRUE;
                case kFileDirectoryList:
                    if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                        SelectedDirectoryToName(dlg);
                    }
                    if (code == LBN_DBLCLK) {
                        OpenPressed(dlg, run);
                    }
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

BOOL FILESAVEDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    FileDialogRun* const run = RunOf(dlg, msg, lParam);
    if (run == nullptr) {
        return FALSE;
    }
    switch (msg) {
        case WM_INITDIALOG: {
            SendDlgItemMessage(dlg, kFileNameEdit, EM_LIMITTEXT, kEditLimit, 0);
            ListDirectories(dlg);
            const bool untitled = currentFileName.empty();
            run->name = untitled ? currentFileSpec : currentFileName;
            SetDlgItemFileName(dlg, kFileNameEdit, run->name);
            SendDlgItemMessage(dlg, kFileNameEdit, EM_SETSEL, 0, MAKELPARAM(0, -1));
            // The pattern names no file until it is changed.
            if (untitled) {
                EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
            }
            return TRUE;
        }
        case WM_COMMAND: {
            const WORD code = HIWORD(lParam);
            switch (LOWORD(wParam)) {
                case IDOK:
                    if (code == BN_CLICKED) {
                        SaveOkPressed(dlg, run);
                    }
                    return TRUE;
                case IDCANCEL:
                    if (code == BN_CLICKED) {
                        EndDialog(dlg, 0);
                    }
                    return TRUE;
                case kFileNameEdit:
                    if (code == EN_CHANGE) {
                        EnableOkForName(dlg);
                    }
                    return TRUE;
                case kFileDirectoryList:
                    if (code == LBN_DBLCLK) {
                        std::string selected;
                        if (DlgDirSelect(dlg, &selected, kFileDirectoryList)) {
                            DlgDirList(dlg, &selected, kFileDirectoryList, kFileDirectoryText,
                                       kDirectoriesOnly);
                        }
                        FocusName(dlg, false);
                    }
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        default:
            return FALSE;
    }
}

int RunOpenDialog(HINSTANCE instance, HWND owner, std::string* name, OFSTRUCT* openRecord) {
    FileDialogRun run;
    const int result = DialogBoxParam(instance, "FileOpen", owner, FILEOPENDLGPROC,
                                      reinterpret_cast<LPARAM>(&run));
    const bool chosen = result == 1;
    if (name != nullptr) {
        *name = run.name;
    }
    if (chosen && openRecord != nullptr) {
        *openRecord = run.record;
    }
    return chosen ? 1 : 0;
}

int RunSaveDialog(HINSTANCE instance, HWND owner, int* exists, std::string* name,
                  OFSTRUCT* openRecord) {
    FileDialogRun run;
    const int result = DialogBoxParam(instance, "FileSave", owner, FILESAVEDLGPROC,
                                      reinterpret_cast<LPARAM>(&run));
    const bool chosen = result == 1;
    if (name != nullptr) {
        *name = run.name;
    }
    if (exists != nullptr) {
        *exists = chosen ? run.existed : 0;
    }
    if (chosen && openRecord != nullptr) {
        *openRecord = run.record;
    }
    return chosen ? 1 : 0;
}
