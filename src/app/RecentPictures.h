#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMenu;

namespace fm {

// The pictures opened last, newest first, as the menu "Zuletzt geöffnet" in "Datei". Kept in a section of
// their own of the settings file once more than one picture was opened: the form's section already names the
// last one, and a window that only ever showed one keeps its file as before.
class RecentPictures : public QObject {
    Q_OBJECT
public:
    static constexpr int kMost = 8;

    // `open` opens a picture chosen from the menu.
    RecentPictures(QMenu* menu, std::function<void(const QString&)> open);

    QMenu* Menu() const { return m_menu; }
    const QStringList& Paths() const { return m_paths; }
    // A picture was opened: it moves to the top.
    void Add(const QString& path);
    // The stored list, or the form's last picture when there is none.
    void Load(const QString& iniPath, const QString& lastPicture);
    // Throws UserError "In <path> kann nicht geschrieben werden".
    void Save(const QString& iniPath) const;

private:
    void fill();

    QMenu* m_menu;
    std::function<void(const QString&)> m_open;
    QStringList m_paths;
};

} // namespace fm
