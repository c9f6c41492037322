#include "cli/DecoderMessages.h"

#include <QString>

#include <cerrno>
#include <iostream>
#include <utility>

#include <unistd.h>

namespace fm {

namespace {

thread_local PictureMessages* t_current = nullptr;

void takeQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings (odd PNG chunks, no XDG_RUNTIME_DIR) are not the tool's business; stderr carries its own
    // messages.
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (PictureMessages* picture = PictureMessages::Current(); picture && type == QtCriticalMsg) {
        picture->Add("Beim Lesen meldet Qt einen Fehler: " + message.toStdString());
        return;
    }
    std::cerr << message.toStdString() << '\n';
}

// C's stderr: what decoders print there while they read a picture is dropped, the rest goes through.
ssize_t writeStderr(void*, const char* data, size_t size)
{
    if (PictureMessages::Current())
        return static_cast<ssize_t>(size);
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(STDERR_FILENO, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(written);
    }
    return static_cast<ssize_t>(size);
}

} // namespace

DecoderMessages::DecoderMessages()
    : m_previousHandler(qInstallMessageHandler(takeQtMessage)), m_previousStderr(stderr)
{
    cookie_io_functions_t functions{};
    functions.write = writeStderr;
    // glibc lets stderr be set like any variable; libpng looks it up at each message. Unbuffered, so that
    // each message is written on the thread that prints it, where its picture is known.
    if (FILE* stream = ::fopencookie(nullptr, "w", functions)) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
        stderr = stream;
    }
}

DecoderMessages::~DecoderMessages()
{
    qInstallMessageHandler(m_previousHandler);
    if (stderr != m_previousStderr)
        std::fclose(std::exchange(stderr, m_previousStderr));
}

PictureMessages::PictureMessages(const std::string& picture, std::string& report)
    : m_outer(t_current), m_picture(picture), m_report(report)
{
    t_current = this;
}

PictureMessages::~PictureMessages()
{
    t_current = m_outer;
}

PictureMessages* PictureMessages::Current()
{
    return t_current;
}

void PictureMessages::Add(const std::string& message)
{
    m_report += "farbmesser-cli: " + m_picture + ": " + message + (message.ends_with('.') ? "\n" : ".\n");
}

} // namespace fm
