#pragma once

#include <QString>

namespace fm {

class IniFile;
class MeasureSession;

// The captured reference beyond one run: with the picture it came from, in its own section of the settings
// file and of configuration files, so that relative values at the next start divide by the same curve.
class ReferenceKeeper {
public:
    explicit ReferenceKeeper(MeasureSession& session) : m_session(session) {}

    // The session's reference was just captured from that picture.
    void Captured(const QString& picturePath) { m_picture = picturePath; }
    // Takes the reference stored in the file into the session. What the chart is to say about it: that it
    // came back (with the picture's name) or why it could not; empty when the file holds none, and then the
    // reference in use stays.
    QString Load(const QString& iniPath);
    // The session's reference into the file (not flushed).
    void Write(IniFile& ini) const;

private:
    MeasureSession& m_session;
    QString m_picture;
};

} // namespace fm
