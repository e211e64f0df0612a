/*
 * Defines the two shared strings; both stay empty until something sets them.
 */
#include "files/document_name.h"

std::string currentFileName;
std::string currentFilePath;
