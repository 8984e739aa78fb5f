/*
 * Wraps event delivery so that an exception from a handler ends in handleError(), which shows a
 * message and then calls the cancel function if one is set.
 */
#include "FeedwatchApplication.h"

#include "AppInfo.h"
#include "MessageBox.h"

#include <exception>

FeedwatchApplication::FeedwatchApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool FeedwatchApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Caught here because exceptions must not travel through Qt's event loop.
        handleError(QString::fromUtf8(error.what()));
    } catch (...) {
        handleError(QStringLiteral("nieznany błąd"));
    }
    // After an exception the event counts as not handled.
    return false;
}

QString FeedwatchApplication::internalErrorText(const QString& message)
{
    return QStringLiteral("Wystąpił błąd wewnętrzny (") + message + QStringLiteral("). Przepraszamy za utrudnienie.");
}

void FeedwatchApplication::handleError(const QString& message)
{
    MessageBox::error(activeWindow(), appinfo::captionInformation(), internalErrorText(message));
    if (m_cancel)
        m_cancel();
}

void FeedwatchApplication::showInternalError(QWidget* parent, const QString& message)
{
    // The cast gives null for a plain QApplication, which has no cancel function to call.
    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
        app->handleError(message);
    else
        MessageBox::error(parent, appinfo::captionInformation(), internalErrorText(message));
}
