#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Every message box of the program goes through here, so a test can answer the next one
// and read what it said, without a modal loop on the offscreen platform.
class MessageBox
{
public:
    static QMessageBox::StandardButton information(QWidget* parent, const QString& caption, const QString& text);
    static QMessageBox::StandardButton error(QWidget* parent, const QString& caption, const QString& text);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& caption, const QString& text);
    // With details the user can open under the text (a list, or a library's own wording).
    static QMessageBox::StandardButton information(QWidget* parent, const QString& caption, const QString& text,
                                                   const QString& details);
    static QMessageBox::StandardButton error(QWidget* parent, const QString& caption, const QString& text,
                                             const QString& details);

    // Test seam: the next boxes are answered with these buttons instead of being shown.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // Test seam: every box is answered with its default button and recorded, until cleared.
    static void setAutoAnswer(bool enabled);
    static QStringList shownTexts();
    static QStringList shownCaptions();
    static QStringList shownDetails(); // one entry per box, empty for a box without details
    static void clearShown();

private:
    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, const QString& details = {});
};
