#pragma once

#include <QtGlobal>

#include <cstdio>
#include <string>

namespace fm {

// What the picture decoders say of their own accord. Qt's image plugins speak through Qt's message handler;
// libpng, which Qt gives no error function of its own, prints its errors to C's stderr itself ("libpng
// error: Read Error"). Both would reach stderr raw and in English, naming no picture, and from the workers
// of --jobs at any moment, also into the middle of the progress line.
//
// While installed, and while a picture is read on a thread (a PictureMessages on that thread), what they
// say there goes to that picture's report instead: Qt's errors as a German sentence naming the picture;
// warnings and whatever goes to C's stderr are dropped, since the tool's own message says what is wrong with
// the picture. Elsewhere Qt's errors go to stderr and its warnings are dropped, as the tool always did, and
// C's stderr is written through. One instance, made before any thread is started.
class DecoderMessages {
public:
    DecoderMessages();
    ~DecoderMessages();

    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

private:
    QtMessageHandler m_previousHandler;
    FILE* m_previousStderr;
};

// The picture being read on this thread, and the report its messages are added to.
class PictureMessages {
public:
    PictureMessages(const std::string& picture, std::string& report);
    ~PictureMessages();

    PictureMessages(const PictureMessages&) = delete;
    PictureMessages& operator=(const PictureMessages&) = delete;

    // The one on this thread, or none.
    static PictureMessages* Current();
    void Add(const std::string& message);

private:
    PictureMessages* m_outer;
    std::string m_picture;
    std::string& m_report;
};

} // namespace fm
