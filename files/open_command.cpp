#include "files/open_command.h"

#include "files/document_name.h"
#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "shell/app.h"
#include "shell/frame.h"

bool OpenDrawingFile(const std::string& name) {
    OFSTRUCT openRecord;
    OpenFile(name.c_str(), &openRecord, OF_PARSE);
    const HGLOBAL loaded = LoadDrawing(app.hInstance, &openRecord, name);
    if (!loaded) {
        return false;
    }
    SetupUndo("Open");
    // The first sheet is on view, as after "First Sheet".
    current.currentSheet = 1;
    GlobalFree(objects.hObjects);
    objects.hObjects = loaded;
    objects.objectBytesUsed = CountObjectBytes(loaded);
    currentFileName = name;
    UpdateFrameTitle();
    objects.documentDirty = 0;
    FitSheetToPrinter();
    UpdateSelectionSummary();
    PostMessage(app.hwndMain, UM_LAYOUT, 0, 0);
    InvalidateRect(app.hwndView, nullptr, TRUE);
    ClearDescription();
    return true;
}
