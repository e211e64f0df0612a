// Opening a drawing into the program: the load and what follows it.
#pragma once

#include <string>

// Loads the drawing named (the reader reports failures itself) and makes it
// the document: the old buffer goes, the file name and caption follow, the
// sheet is fitted and the view laid out again. False when nothing was
// loaded; the old drawing then stays.
bool OpenDrawingFile(const std::string& name);
