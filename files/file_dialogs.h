// The "FileOpen" and "FileSave" dialogs, on the real file system.
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/system/file.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"

// The pattern the Open dialog lists: "*.QMD" at start-up, then whatever
// pattern the user last entered there, for the rest of the run.
extern std::string currentFileSpec;

// Runs "FileOpen". 1 when a file was chosen (openRecord->path then holds
// its resolved path), 0 on Cancel; name receives the dialog's name in
// either case.
int RunOpenDialog(HINSTANCE instance, HWND owner, std::string* name, OFSTRUCT* openRecord);

// Runs "FileSave". As RunOpenDialog; *exists is 1 when the chosen file
// already existed, 0 when it is new. Nothing is created on disk.
int RunSaveDialog(HINSTANCE instance, HWND owner, int* exists, std::string* name,
                  OFSTRUCT* openRecord);

BOOL FILEOPENDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL FILESAVEDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
