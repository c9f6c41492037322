#pragma once

#include <QLocale>
#include <QString>

namespace fm {

// A number as the window shows it to the reader: German decimal comma, exactly `decimals` places, so that
// columns and readouts keep their width.
inline QString GermanFixed(double value, int decimals)
{
    return QLocale(QLocale::German).toString(value, 'f', decimals);
}

} // namespace fm
