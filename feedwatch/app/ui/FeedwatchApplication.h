#pragma once

#include <QApplication>

#include <functional>

// The application object with the program's error handler: an error that escapes an event
// handler is shown as an internal error and asks a running sync-all to stop; the program goes on.
class FeedwatchApplication : public QApplication
{
    Q_OBJECT
public:
    FeedwatchApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the internal-error message for an error text and sets the cancel request, when set.
    void handleError(const QString& message);

    // Set once the progress dialog exists; before that the handler leaves the cancel request alone.
    void setCancelRequest(std::function<void()> cancel) { m_cancel = std::move(cancel); }

    static QString internalErrorText(const QString& message);
    // The program's error handler, or its message over parent where the application object is a
    // plain one (tests).
    static void showInternalError(QWidget* parent, const QString& message);

private:
    std::function<void()> m_cancel;
};
