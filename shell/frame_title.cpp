// The frame's caption; kept in the shell until the file commands own it.
#include <cstdio>

#include "files/document_name.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/frame.h"

void UpdateFrameTitle() {
    const char* name = currentFileName.empty() ? "(untitled)" : currentFileName.c_str();
    char title[300];
    std::snprintf(title, sizeof title, "%s - %s", "Quillmar", name);
    SetWindowText(app.hwndMain, title);
}
