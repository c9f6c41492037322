#pragma once

#include <string>
#include <string_view>

// File access of the INI layer (POSIX).
namespace fm::ini {

enum class ReadResult { Read, Missing, Failed };

// Reads a regular file whole. Missing: nothing at the path (or a directory of it missing); Failed: something
// is there but cannot be read as a file (no permission, a directory, a device, a read error).
ReadResult readFileBytes(const std::string& path, std::string& bytes);

// Replaces the file at path (following a symbolic link) by bytes: a new file of a unique name in the same
// directory, with the old file's permissions, synced and renamed over the old one. Returns false on any
// failure, which leaves the old file as it was and no temporary file behind.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);

} // namespace fm::ini
