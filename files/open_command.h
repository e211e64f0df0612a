// Opening a drawing into the program: the load and what follows it, shared
// by the command line and the Open command.
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/system/file.h"

// Loads a drawing (askName: through the Open dialog, which fills name and
// openRecord; else from openRecord's path, or name resolved when it has
// none) and makes it the document: the old drawing goes into the undo
// snapshot "Open", the name, path and caption follow, the sheet is fitted
// and the view laid out again. False when nothing was loaded (cancelled, or
// a failure the reader has reported); the drawing, its name, dirty flag,
// undo snapshot and the document settings are then as they were.
bool OpenDrawing(OFSTRUCT* openRecord, std::string* name, BOOL askName);

// The drawing named on the command line.
bool OpenDrawingFile(const std::string& name);
