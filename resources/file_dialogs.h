// The templates of the Open and Save dialogs, and the identifiers their
// procedures find the controls by.
#pragma once

// "FileOpen" and "FileSave". The Save dialog has no file list.
inline constexpr int kFileNameEdit = 96;
inline constexpr int kFileDirectoryText = 97;  // the current directory
inline constexpr int kFileList = 98;
inline constexpr int kFileDirectoryList = 99;  // directories, "[..]" first

void RegisterFileDialogTemplates();
