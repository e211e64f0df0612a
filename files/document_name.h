// The document's file name, shown in the frame's caption and in every file
// message, and the file it stands for.
#pragma once

#include <string>

// Empty for an untitled document. Kept whole however long it is.
extern std::string currentFileName;
// The absolute path the document was opened from or last saved to, so
// that Save writes there whatever the current directory is by then; empty
// while untitled.
extern std::string currentFilePath;
