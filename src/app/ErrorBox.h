#pragma once

#include <QString>

class QWidget;

namespace fm {

// Shows an error to the user; replaced by a recorder in tests.
class ErrorBox {
public:
    virtual ~ErrorBox() = default;
    virtual void Show(const QString& caption, const QString& message) = 0;
    // The same for something the user gave that cannot be used: a warning, not a failure.
    virtual void Warn(const QString& caption, const QString& message) = 0;
};

// The modal box with the error icon, or the warning icon for input problems.
class MessageErrorBox : public ErrorBox {
public:
    explicit MessageErrorBox(QWidget* parent) : m_parent(parent) {}
    void Show(const QString& caption, const QString& message) override;
    void Warn(const QString& caption, const QString& message) override;

private:
    QWidget* m_parent;
};

// The message as the box shows it: with a full stop at the end.
QString ErrorBoxText(const QString& message);
// The application's name ("Farbmesser"); without one, the program file's name.
QString ErrorBoxCaption();

} // namespace fm
