// Files: opening by name or by a resolved path, reading, writing, seeking,
// and the pieces a save needs to replace a file without losing it.
//
// Handles are the system's file descriptors. Only regular files are opened;
// a directory, a device or a pipe is refused as if it were missing, so a
// read can neither block nor wander off into something that is no drawing.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/handles.h"

using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;

struct OFSTRUCT {
    std::string path;  // the resolved absolute path
};

// OpenFile styles. The access modes are values, the rest flags.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr UINT OF_REOPEN = 0x8000;

// Resolves name against the current directory into of->path (or, with
// OF_REOPEN, takes of->path as it is) and then:
//   OF_PARSE   only resolves; returns 0.
//   OF_EXIST   returns 0 when a regular file is there (with OF_WRITE or
//              OF_READWRITE: one we may write), else HFILE_ERROR.
//   OF_DELETE  removes the file; 0 or HFILE_ERROR.
//   OF_CREATE  creates the file or truncates it, open for reading and
//              writing; new files get 0666 less the umask.
//   otherwise  opens an existing file with the access mode.
// Returns the handle or HFILE_ERROR.
HFILE OpenFile(const char* name, OFSTRUCT* of, UINT style);

// TRUE when a new file could be made at path (resolved, as OpenFile leaves
// it): nothing is there yet, the directory takes new files and the name
// fits. Nothing is created.
BOOL CanCreateFile(const std::string& path);

// The regular file path names, or else one in the same directory whose name
// differs from path's last part only in the case of its last suffixLength
// bytes (letters A to Z), the first by name: an extension matched without
// regard to case. Its path, or "" when there is none.
std::string FindFileSuffixAnyCase(const std::string& path, std::size_t suffixLength);

// Both return the number of bytes transferred: fewer than count at the end
// of the file, on a full disk or on an error (0 for a bad handle).
UINT FileRead(HFILE file, void* buffer, UINT count);
UINT FileWrite(HFILE file, const void* buffer, UINT count);
// origin 0 from the start, 1 from the current position, 2 from the end.
// Returns the new position, or -1 on an error or a position beyond LONG.
LONG FileSeek(HFILE file, LONG offset, int origin);
// HFILE_ERROR when the close failed (written data may be lost), else 0.
HFILE FileClose(HFILE file);

// Reserves a new, empty file in the directory of target (through symbolic
// links to the real file) and returns its path; "" when none can be made
// there, or when target exists and is not a regular file we may write.
std::string TemporaryPathBeside(const std::string& target);
// Makes sure the bytes of temp are on the disk, gives it the permission bits
// of target (when target exists) and renames it over target, through
// symbolic links. On failure target is untouched and temp is left in place.
BOOL ReplaceFileAtomically(const std::string& temp, const std::string& target);
BOOL DeleteFilePath(const std::string& path);

enum class SaveResult {
    Saved,
    CannotCreate,  // nothing can be written there, or path is no regular file we may write
    CannotWrite,   // a write, the close or the replacement failed; path is as it was
};
// The one way a whole file is written without losing the one that is there.
// write gets a handle at the start of the file and returns TRUE once every
// byte has gone out. The bytes go into a new file beside path that replaces
// it only when complete (TemporaryPathBeside, ReplaceFileAtomically). When
// path exists and may be written but the directory takes no new file, or
// refuses the complete one in its place (another user's file in a sticky
// directory, a file mounted over its name), the bytes are written over
// path itself, and its old bytes are put back if that fails; write is then
// called a second time. Symbolic links are followed; the file keeps its
// permissions.
SaveResult SaveFileSafely(const std::string& path, const std::function<BOOL(HFILE)>& write);
SaveResult SaveFileSafely(const std::string& path, const void* bytes, std::size_t count);
