#pragma once

#include <string>
#include <string_view>

namespace fm {

// How an output path is written.
enum class OutputKind {
    Replace,  // a regular file or none yet: replaced as a whole (WriteFileAtomically)
    Direct,   // an existing target that is no regular file (named pipe, terminal, /dev/null) and every path
              // under /dev or /proc: written straight through, never replaced
    OpenFile, // /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N: the process's own descriptor
    Refused,  // a directory, a block device or a socket
};

OutputKind ClassifyOutput(const std::string& path);

// Writes bytes to the path as its kind asks. With `waitForReader` clear, a named pipe that nobody reads is
// an error instead of a wait. Throws UserError "In <path> kann nicht geschrieben werden", with the reason for
// block devices, sockets and pipes without a reader.
void WriteOutputFile(const std::string& path, std::string_view bytes, bool waitForReader = true);

} // namespace fm
