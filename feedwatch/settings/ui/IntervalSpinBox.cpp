/*
 * Checks typed text character by character through isTypable and leaves the number to
 * valueFromText, which falls back to the minimum.
 */
#include "IntervalSpinBox.h"

#include "IniFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

IntervalSpinBox::IntervalSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    setRange(minimumMinutes, maximumMinutes);
    setSingleStep(1);
    setKeyboardTracking(true);
}

// Reads the field past the range limits, so a caller that stores the result must bound it first.
int IntervalSpinBox::textValue() const
{
    return valueFromText(lineEdit()->text());
}

int IntervalSpinBox::valueFromText(const QString& text) const
{
    int value = 0;
    return IniFile::parseInteger(text, &value) ? value : minimumMinutes;
}

bool IntervalSpinBox::isTypable(QChar c) const
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || locale().decimalPoint().contains(c);
}

QValidator::State IntervalSpinBox::validate(QString& input, int& /*pos*/) const
{
    // Pasted text is checked here, as it does not arrive key by key; an empty field passes.
    for (const QChar c : input) {
        if (!isTypable(c))
            return QValidator::Invalid;
    }
    // Any text of these characters stands; its value is decided by valueFromText.
    return QValidator::Acceptable;
}

void IntervalSpinBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Shortcuts with Ctrl or Alt and keys without printable text, such as Backspace, go on to the
    // base class.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (const QChar c : text) {
            if (!isTypable(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QSpinBox::keyPressEvent(event);
}
