// The File menu's document commands, the question before unsaved changes
// are lost, and the program's own directory.
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/system/file.h"

// "Save current changes: <name>" with Yes, No and Cancel, asked again after
// a Yes whose save failed or was cancelled. IDYES (saved), IDNO or
// IDCANCEL.
int AskSaveChanges(HWND owner, const std::string& name);

// Command 100: an empty, untitled document; Undo brings the old one back.
void NewDocument();
// Command 101: a drawing chosen in the Open dialog.
void OpenDocument();
// Command 102: writes where the document came from, or asks for a name
// when it has none or that save failed. 1 saved, 0 not.
int SaveDocument(HWND owner, OFSTRUCT* openRecord);
// Command 103: the Save dialog, then the write. 1 saved, 0 not.
int SaveDocumentAs(HWND owner, OFSTRUCT* openRecord);

// The directory of the program's own file, up to and including its last
// "/"; empty when unknown.
void ProgramDirectory(std::string* out);

// Puts the commands and the question in the dispatcher's and the frame's
// hands. Called once at start-up.
void InstallFileCommands();
