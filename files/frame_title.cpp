#include "files/frame_title.h"

#include <string>

#include "files/document_name.h"
#include "platform/windowing/window.h"
#include "state/app.h"

void UpdateFrameTitle() {
    // The name is the file system's, UTF-8, and kept whole.
    const std::string name = currentFileName.empty() ? "(untitled)" : currentFileName;
    SetWindowTextUtf8(app.hwndMain, "Quillmar - " + name);
}
