#include "app/RecentPictures.h"

#include "settings/IniFile.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace fm {

namespace {

constexpr const char* kRecentSection = "Zuletzt geöffnet";

std::string key(int index)
{
    return "Bild" + std::to_string(index + 1);
}

} // namespace

RecentPictures::RecentPictures(QMenu* menu, std::function<void(const QString&)> open)
    : QObject(menu), m_menu(menu), m_open(std::move(open))
{
    setObjectName(QStringLiteral("RecentPictures"));
    m_menu->setToolTipsVisible(true);
    fill();
}

void RecentPictures::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > kMost)
        m_paths.removeLast();
    fill();
}

void RecentPictures::Load(const QString& iniPath, const QString& lastPicture)
{
    const IniFile ini(iniPath.toStdString());
    m_paths.clear();
    for (int i = 0; i < kMost; ++i) {
        const QString path = QString::fromStdString(ini.ReadString(kRecentSection, key(i), ""));
        if (!path.isEmpty() && !m_paths.contains(path))
            m_paths.append(path);
    }
    if (m_paths.isEmpty() && QFileInfo(lastPicture).isFile())
        m_paths.append(lastPicture);
    fill();
}

void RecentPictures::Save(const QString& iniPath) const
{
    IniFile ini(iniPath.toStdString());
    if (m_paths.size() < 2 && !ini.SectionExists(kRecentSection))
        return;
    for (int i = 0; i < kMost; ++i)
        ini.WriteString(kRecentSection, key(i),
                        i < m_paths.size() ? m_paths[i].toStdString() : std::string());
    ini.Flush();
}

void RecentPictures::fill()
{
    m_menu->clear();
    for (int i = 0; i < m_paths.size(); ++i) {
        const QString path = m_paths[i];
        const QString name = QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = m_menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        action->setObjectName(QStringLiteral("ActionRecent%1").arg(i + 1));
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { m_open(path); });
    }
    m_menu->setEnabled(!m_paths.isEmpty());
}

} // namespace fm
