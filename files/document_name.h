// The document's file name, shown in the frame's caption and in every file
// message.
#pragma once

#include <string>

// Empty for an untitled document.
extern std::string currentFileName;
