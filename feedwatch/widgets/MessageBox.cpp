/*
 * Gives each kind of message box its icon, buttons and default, and sends them all through show().
 * That either answers at once, from the queue or with the default, and records the box, or runs a
 * modal QMessageBox. The queue, the switch and the records are shared by the whole process, so
 * they last from one test to the next until clearShown() empties the lists.
 */
#include "MessageBox.h"

#include <QList>
#include <QStandardPaths>

namespace {
// Taken in the order they were queued, one for each box.
QList<QMessageBox::StandardButton> nextAnswers;
// A queued answer goes before this switch, which only supplies the default once the queue is
// empty.
bool autoAnswer = false;
// These three lists grow together, so one index describes the same box in each. A box really shown
// to the user is not recorded.
QStringList texts;
QStringList captions;
QStringList details;
} // namespace

QMessageBox::StandardButton MessageBox::information(QWidget* parent, const QString& caption, const QString& text)
{
    return show(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::error(QWidget* parent, const QString& caption, const QString& text)
{
    return show(parent, QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::question(QWidget* parent, const QString& caption, const QString& text)
{
    // Yes is the default button, so it is also what an automatic answer returns.
    return show(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

QMessageBox::StandardButton MessageBox::information(QWidget* parent, const QString& caption, const QString& text,
                                                    const QString& moreText)
{
    return show(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok, moreText);
}

QMessageBox::StandardButton MessageBox::error(QWidget* parent, const QString& caption, const QString& text,
                                              const QString& moreText)
{
    return show(parent, QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok, moreText);
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswers.append(answer);
}

void MessageBox::setAutoAnswer(bool enabled)
{
    autoAnswer = enabled;
}

QStringList MessageBox::shownTexts()
{
    return texts;
}

QStringList MessageBox::shownCaptions()
{
    return captions;
}

QStringList MessageBox::shownDetails()
{
    return details;
}

void MessageBox::clearShown()
{
    texts.clear();
    captions.clear();
    details.clear();
    // Answers left unused go too, or they would answer boxes of the next test.
    nextAnswers.clear();
}

QMessageBox::StandardButton MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton, const QString& moreText)
{
    // Under a test, a box nobody answers would wait for ever: take its default and say so.
    const bool unattended = QStandardPaths::isTestModeEnabled() && nextAnswers.isEmpty() && !autoAnswer;
    if (unattended)
        qWarning("Unanswered message box: %s", qPrintable(text));
    if (!nextAnswers.isEmpty() || autoAnswer || unattended) {
        texts.append(text);
        captions.append(caption);
        details.append(moreText);
        // A queued answer is returned as given, without comparing it with the buttons of this box.
        return nextAnswers.isEmpty() ? defaultButton : nextAnswers.takeFirst();
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText); // names and addresses from feeds and users are data
    box.setDefaultButton(defaultButton);
    if (!moreText.isEmpty())
        box.setDetailedText(moreText);
    // exec() returns the pressed standard button as an int, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
