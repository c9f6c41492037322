#pragma once

#include "common/UserError.h"

#include <string>
#include <utility>

namespace fm {

// An output that could not be written. Its message is the one the window shows ("In <path> kann nicht
// geschrieben werden"); the system's reason goes with it, in German, for the command line, which adds it
// after a colon. Empty when nothing more is known.
class WriteError : public UserError {
public:
    WriteError(const std::string& message, std::string reason)
        : UserError(message), m_reason(std::move(reason))
    {
    }
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_reason;
};

// "In <path> kann nicht geschrieben werden", with the reason for the errno value `error` (none for 0).
WriteError CannotWrite(const std::string& path, int error);

// Why a system call failed, in German, for errno value `error`: "kein Platz mehr auf dem Datenträger".
std::string WriteFailureReason(int error);

} // namespace fm
