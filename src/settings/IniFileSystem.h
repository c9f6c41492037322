#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>

// File access of the INI layer (POSIX).
namespace fm::ini {

enum class ReadResult { Read, Missing, Failed };

// Reads a regular file whole. Missing: nothing at the path (or a directory of it missing); Failed: something
// is there but cannot be read as a file (no permission, a directory, a device, a read error).
ReadResult readFileBytes(const std::string& path, std::string& bytes);

// The system calls of a replacement that a full or failing disk makes fail; tests hand in failing ones.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode) = [](const char* p, int f, mode_t m) {
        return ::open(p, f, m);
    };
    ssize_t (*write)(int fd, const void* data, size_t size) = ::write;
    int (*fsync)(int fd) = ::fsync;
    int (*rename)(const char* from, const char* to) = ::rename;
};

// Replaces the file at path (following a symbolic link) by bytes: a new file of a unique name in the same
// directory, with the old file's permissions, synced and renamed over the old one. Returns false on any
// failure, which leaves the old file as it was and no temporary file behind.
bool replaceFileAtomically(const std::string& path, std::string_view bytes, const FileCalls& calls = {});

} // namespace fm::ini
