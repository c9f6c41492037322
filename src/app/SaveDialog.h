#pragma once

#include <QStringList>

class QFileDialog;
class QWidget;

namespace fm {

// A save dialog named `name` (tests find it by that name) with a filter per suffix: a name typed without
// extension gets the one of the chosen filter.
QFileDialog* CreateSaveDialog(QWidget* parent, const char* name, const QStringList& filters,
                              const QStringList& suffixes);

} // namespace fm
