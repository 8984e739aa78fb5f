/*
 * Throws from a timer callback inside the running event loop and checks what FeedwatchApplication
 * makes of it: one message, one cancel request if a handler is set, and a loop that keeps running.
 * Automatic answers must be on before the throw, since the message appears while the loop is being
 * served.
 */
#include "FeedwatchApplication.h"
#include "MessageBox.h"

#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <stdexcept>

// An error that escapes an event handler is shown as an internal error, asks a running
// synchronisation of all channels to stop, and the program goes on.
class TestErrorHandler : public QObject
{
    Q_OBJECT

private slots:
    void escapedErrorIsShownAndCancels_data();
    void escapedErrorIsShownAndCancels();
};

void TestErrorHandler::escapedErrorIsShownAndCancels_data()
{
    QTest::addColumn<bool>("progressDialogExists");
    QTest::newRow("during-a-run") << true;
    QTest::newRow("before-the-progress-dialog-exists") << false;
}

void TestErrorHandler::escapedErrorIsShownAndCancels()
{
    QFETCH(bool, progressDialogExists);
    auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    int cancelled = 0;
    // The empty function stands for the time before there is anything to cancel; the error must
    // then be reported without calling it.
    app->setCancelRequest(progressDialogExists ? std::function<void()>([&cancelled] { ++cancelled; })
                                               : std::function<void()>());
    MessageBox::clearShown();
    MessageBox::setAutoAnswer(true);
    bool after = false;

    QTimer::singleShot(0, [] { throw std::runtime_error("dysk pełny"); });
    // Due after the throwing timer, so it can fire only if the loop survived the error.
    QTimer::singleShot(10, [&after] { after = true; });
    QTRY_VERIFY(after); // the loop goes on

    QCOMPARE(MessageBox::shownTexts(),
             QStringList{"Wystąpił błąd wewnętrzny (dysk pełny). Przepraszamy za utrudnienie."});
    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Informacja:"});
    QCOMPARE(cancelled, progressDialogExists ? 1 : 0);
    MessageBox::setAutoAnswer(false);
}

int main(int argc, char* argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    // A plain QApplication would let the error escape from the event loop, so the test needs the
    // program's own application class and its own main().
    FeedwatchApplication app(argc, argv);
    TestErrorHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorhandler.moc"
