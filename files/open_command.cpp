#include "files/open_command.h"

#include "files/document_name.h"
#include "files/drawing_file.h"
#include "files/file_dialogs.h"
#include "files/frame_title.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "platform/system/memory.h"
#include "platform/windowing/window.h"
#include "state/app.h"

bool OpenDrawing(OFSTRUCT* openRecord, std::string* name, BOOL askName) {
    if (askName) {
        // Asked first, so that a Cancel puts nothing back.
        if (!RunOpenDialog(app.hInstance, app.hwndMain, name, openRecord)) {
            return false;
        }
    } else if (openRecord->path.empty()) {
        OpenFile(name->c_str(), openRecord, OF_PARSE);
    }
    // The reader takes a header's settings over before it looks at the
    // body; a drawing that is then refused must not leave them behind.
    const DocumentSettings before = settings;
    const HGLOBAL loaded = LoadDrawing(app.hInstance, openRecord, name, FALSE);
    if (!loaded) {
        settings = before;
        return false;
    }
    SetupUndo("Open");
    PostMessage(app.hwndMain, WM_COMMAND, 1023, 0);  // First Sheet
    GlobalFree(objects.hObjects);
    objects.hObjects = loaded;
    objects.objectBytesUsed = CountObjectBytes(loaded);
    currentFileName = *name;
    currentFilePath = openRecord->path;
    UpdateFrameTitle();
    objects.documentDirty = 0;
    FitSheetToPrinter();
    UpdateSelectionSummary();
    PostMessage(app.hwndMain, UM_LAYOUT, 0, 0);
    InvalidateRect(app.hwndView, nullptr, TRUE);
    ClearDescription();
    return true;
}

bool OpenDrawingFile(const std::string& name) {
    OFSTRUCT openRecord;
    std::string given = name;
    return OpenDrawing(&openRecord, &given, FALSE);
}
