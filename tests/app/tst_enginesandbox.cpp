/*
 * Checks through the process environment that the engine's sandbox is switched off for root alone;
 * whether the user is root is passed in, so the test needs no special rights.
 */
#include "EngineSandbox.h"

#include <QTest>

// The browser engine's sandbox is turned off for root only, before the application exists.
class TestEngineSandbox : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("QTWEBENGINE_DISABLE_SANDBOX"); }

    void sandboxOffOnlyForRoot_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("turnedOff");
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("root-turns-it-off") << true << true << QByteArray("1");
        QTest::newRow("other-user-keeps-it") << false << false << QByteArray();
    }

    void sandboxOffOnlyForRoot()
    {
        QFETCH(bool, root);
        QFETCH(bool, turnedOff);
        QFETCH(QByteArray, variable);
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        QCOMPARE(turnEngineSandboxOffForRoot(root), turnedOff);
        // An unset variable reads as an empty array, which equals the QByteArray() expected for
        // other users.
        QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), variable);
    }
};

QTEST_GUILESS_MAIN(TestEngineSandbox)
#include "tst_enginesandbox.moc"
