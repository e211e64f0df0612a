// The frame's caption; kept in the shell until the file commands own it.
#include <string>

#include "files/document_name.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/frame.h"

void UpdateFrameTitle() {
    // The name is the file system's, UTF-8, and kept whole.
    const std::string name = currentFileName.empty() ? "(untitled)" : currentFileName;
    SetWindowTextUtf8(app.hwndMain, "Quillmar - " + name);
}
