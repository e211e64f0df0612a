/*
 * Runs the New, Open and Save commands around three pieces of shared state: the document's name,
 * its path and its dirty flag. New and Open put the save question first when the flag is set, and
 * go on unless the answer is IDCANCEL. A Yes leads through SaveDocument, which falls back on
 * SaveDocumentAs, and both clear the flag only once SaveDrawing has succeeded. InstallFileCommands
 * hooks these routines into the program's command pointers.
 */
#include "files/file_commands.h"

#include "files/document_name.h"
#include "files/drawing_file.h"
#include "files/file_messages.h"
#include "files/frame_title.h"
#include "files/open_command.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "platform/system/module.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "state/command_seams.h"
#include "view/handles.h"

int AskSaveChanges(HWND owner, const std::string& name) {
    const std::string question =
        FormatFileMessage(kMsgSaveChanges, name.empty() ? kUntitledName : name);
    for (;;) {
        const int answer =
            MessageBoxUtf8(owner, question, kFileCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDNO) {
            return IDNO;
        }
        if (answer != IDYES) {
            // A box that could not be shown loses nothing.
            return IDCANCEL;
        }
        // IDYES goes back only after a completed save, so a caller may discard the document on any
        // answer but IDCANCEL.
        OFSTRUCT openRecord;
        if (SaveDocument(app.hwndMain, &openRecord) != 0) {
            return IDYES;
        }
    }
}

void NewDocument() {
    if (objects.documentDirty && AskSaveChanges(app.hwndView, currentFileName) == IDCANCEL) {
        return;
    }
    // The undo state is set up before the name, the flag and the object buffer are cleared; later
    // it would find the document already gone.
    SetupUndo("New");
    currentFileName.clear();
    currentFilePath.clear();
    UpdateFrameTitle();
    objects.documentDirty = 0;
    InvalidateRect(app.hwndView, nullptr, TRUE);
    EmptyObjectBuffer();
    // Posted, not sent: it is handled after this routine has returned, with the buffer emptied and
    // the selection and tracking reset.
    PostMessage(app.hwndMain, WM_COMMAND, 1023, 0);  // First Sheet
    selection.selectedCount = 0;
    tracking.trackStages = 0;
    tracking.resizing = 0;
    tracking.moving = 0;
    ClearDescription();
}

void OpenDocument() {
    if (objects.documentDirty && AskSaveChanges(app.hwndView, currentFileName) == IDCANCEL) {
        return;
    }
    OFSTRUCT openRecord;
    std::string name;
    OpenDrawing(&openRecord, &name, TRUE);
}

int SaveDocument(HWND owner, OFSTRUCT* openRecord) {
    if (!currentFileName.empty()) {
        // The file the document came from, not its name taken against
        // wherever a dialog has since moved the current directory.
        openRecord->path = currentFilePath;
        if (SaveDrawing(app.hInstance, owner, objects.hObjects, objects.objectBytesUsed, openRecord,
                        currentFileName) != 0) {
            objects.documentDirty = 0;
            return 1;
        }
    }
    return SaveDocumentAs(owner, openRecord);
}

int SaveDocumentAs(HWND owner, OFSTRUCT* openRecord) {
    std::string name;
    // SaveDocument may arrive here with the path whose save just failed.
    openRecord->path.clear();
    if (SaveDrawing(app.hInstance, owner, objects.hObjects, objects.objectBytesUsed, openRecord,
                    &name, TRUE) == 0) {
        return 0;
    }
    // Taken over only after the write, so a cancelled or failed save keeps the old name and path.
    currentFileName = name;
    currentFilePath = openRecord->path;
    UpdateFrameTitle();
    objects.documentDirty = 0;
    return 1;
}

void ProgramDirectory(std::string* out) {
    char path[4096];
    const DWORD length = GetModuleFileName(app.hInstance, path, sizeof path);
    // A failed call gives length 0, hence an empty string and an empty result. "/opt/app/prog" has
    // its last slash at 8, so 9 characters are kept: "/opt/app/".
    const std::string file(path, length);
    const std::size_t slash = file.rfind('/');
    *out = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void InstallFileCommands() {
    newCommand = [](HWND) { NewDocument(); };
    openCommand = [](HWND) { OpenDocument(); };
    saveCommand = [](HWND) -> LRESULT {
        OFSTRUCT openRecord;
        return SaveDocument(app.hwndView, &openRecord);
    };
    saveAsCommand = [](HWND) -> LRESULT {
        OFSTRUCT openRecord;
        return SaveDocumentAs(app.hwndView, &openRecord);
    };
    askSaveChanges = AskSaveChanges;
}
