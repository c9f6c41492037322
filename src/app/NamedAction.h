#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

namespace fm {

// A menu entry with an object name, by which tests and the frame find it.
inline QAction* AddNamedAction(QMenu* menu, const QString& text, const char* name, bool checkable = false)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setCheckable(checkable);
    return action;
}

} // namespace fm
