// The WIN.INI store, read only.
//
// The file is the path in QUILLMAR_WININI when that is set and not empty,
// else $XDG_CONFIG_HOME/quillmar/win.ini (an absolute XDG_CONFIG_HOME only),
// else $HOME/.config/quillmar/win.ini. It is read afresh on every lookup, so
// a change is seen at once.
//
// Format: "[section]" lines open a section, "key = value" lines inside one
// give entries. Section and key names compare case-insensitively (ASCII);
// spaces and tabs around names and values are trimmed; nothing else in a
// value is touched, so commas, quotes and ';' stay part of it. Lines whose
// first non-blank character is ';' are comments. Lines without '=', lines
// outside a section (before the first one or after a "[" line with no "]"),
// and lines holding a NUL byte are ignored. When a
// key appears more than once in a section (or in repeated sections of one
// name) the first one counts.
//
// Only the first kProfileReadLimit bytes of the file are read; everything
// past them, including a line cut by the limit, is treated as absent. A
// missing, unreadable or non-regular file means every lookup gives its
// default.
#pragma once

#include <cstddef>
#include <string>

#include "platform/handles.h"

inline constexpr std::size_t kProfileReadLimit = 1024 * 1024;

// Copies the value of key in section (or defaultValue when there is none)
// to out, truncated to outSize - 1 characters and NUL-terminated, and returns
// the number of characters copied. An entry that is present but empty gives
// "", not the default.
//
// With key null, out receives every key of the section, each NUL-terminated,
// followed by one more NUL; with section null as well, every section name in
// the same form. When the list does not fit, it is cut to outSize - 2
// characters, still ending in two NULs, and outSize - 2 is returned.
// Returns 0 when out is null or outSize <= 0.
int GetProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                     int outSize);
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue);
// The entry read as a decimal integer with an optional sign. A missing
// entry, or one that does not start with a number or overflows an int,
// gives defaultValue; digits are read up to the first non-digit ("12pt" is
// 12).
int GetProfileInt(const char* section, const char* key, int defaultValue);

// The file lookups read; empty when no location can be worked out.
std::string ProfilePath();
