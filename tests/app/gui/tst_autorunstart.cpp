/*
 * Builds the main form against a data folder whose config.ini has autorun on or off, and looks at
 * what happens to the desktop entry. Each test points autostartFolder into its own temporary
 * folder, so the session's real autostart entries stay out of it. Settings and files must be in
 * place before the form is constructed, because the entry is handled during construction.
 */
#include "DesktopAutorunEntry.h"
#include "FeedwatchApplication.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "TfmConfigFrm.h"
#include "TfmMainFrm.h"
#include "WindowParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

// The start-up with autorun on: the entry is written again with the program's path as it is
// now, and a failure reaches the application's error handler without stopping the start.
class TstAutorunStart : public QObject
{
    Q_OBJECT

    static bool storeAutorun(const MainWindowFixture& fixture, bool on)
    {
        // Edits the stored setting as text. A replacement that finds nothing changes nothing, so
        // the wanted value is looked for afterwards; false means the key is absent or the file
        // could not be written.
        const QString path = fixture.data() + QStringLiteral("config.ini");
        QByteArray text = TestFolders::readFile(path);
        text.replace("cbAutorun=0", on ? "cbAutorun=1" : "cbAutorun=0");
        return text.contains(on ? "cbAutorun=1" : "cbAutorun=0") && TestFolders::writeFile(path, text);
    }

private slots:
    void init()
    {
        MessageBox::clearShown();
        // A message shown while the form is being constructed would otherwise wait for someone to
        // close it.
        MessageBox::setAutoAnswer(true);
    }
    void cleanup() { MessageBox::setAutoAnswer(false); }

    void movedProgramRewritesItsEntry()
    {
        MainWindowFixture fixture;
        QVERIFY(storeAutorun(fixture, true));
        StartupOptions options = fixture.options();
        options.autostartFolder = fixture.folders.root() + QStringLiteral("autostart");
        QVERIFY(QDir().mkpath(options.autostartFolder));
        // An entry from the program's former place, which the start has to overwrite.
        QVERIFY(TestFolders::writeFile(options.autostartFolder + QStringLiteral("/Feedwatch.desktop"),
                                       QByteArray::fromStdString(*autorun::desktopEntryText("/stare/Feedwatch"))));
        // The new path contains a space, so the rewritten entry has to cope with one.
        options.programPath = fixture.folders.root() + QStringLiteral("nowe miejsce/Feedwatch");

        TfmMainFrm form(options);
        QVERIFY(form.created());
        QCOMPARE(TestFolders::readFile(options.autostartFolder + QStringLiteral("/Feedwatch.desktop")),
                 QByteArray::fromStdString(*autorun::desktopEntryText(options.programPath.toStdString())));
        QVERIFY(windowPart<TfmConfigFrm>(form, "fmConfigFrm").autorunOn());
        QCOMPARE(MessageBox::shownTexts(), QStringList());
    }

    void failedRegistrationAtStartUpIsReported()
    {
        MainWindowFixture fixture;
        QVERIFY(storeAutorun(fixture, true));
        StartupOptions options = fixture.options();
        options.autostartFolder = fixture.folders.root() + QStringLiteral("autostart");
        // A plain file stands where the folder should be, so the entry cannot be written whatever
        // rights the test runs with.
        QVERIFY(TestFolders::writeFile(options.autostartFolder, "not a folder"));
        int cancelled = 0;
        // The cast succeeds because main() creates a FeedwatchApplication; it would give null with
        // a plain QApplication.
        auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        app->setCancelRequest([&cancelled] { ++cancelled; });

        TfmMainFrm form(options);
        QVERIFY(form.created()); // the start goes on
        QCOMPARE(MessageBox::shownCaptions(), QStringList{"Informacja:"});
        QCOMPARE(MessageBox::shownTexts().size(), 1);
        const QString text = MessageBox::shownTexts().first();
        // The message has to name the path, so the user can tell what failed.
        QVERIFY2(text.startsWith(QStringLiteral("Wystąpił błąd wewnętrzny (")) &&
                     text.contains(options.autostartFolder),
                 qPrintable(text));
        // The failure doesn't switch the user's setting off.
        QVERIFY(windowPart<TfmConfigFrm>(form, "fmConfigFrm").autorunOn());
    }

    // The fixture's config starts with autorun off, so it needs no editing. Not even the autostart
    // folder may be created.
    void storedOffWritesNothing()
    {
        MainWindowFixture fixture;
        StartupOptions options = fixture.options();
        options.autostartFolder = fixture.folders.root() + QStringLiteral("autostart");
        TfmMainFrm form(options);
        QVERIFY(form.created());
        QVERIFY(!QFileInfo::exists(options.autostartFolder));
        QVERIFY(!windowPart<TfmConfigFrm>(form, "fmConfigFrm").autorunOn());
    }
};

int main(int argc, char* argv[])
{
    // Set before anything asks for a standard path, so that tests use Qt's test locations instead
    // of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    FeedwatchApplication app(argc, argv);
    TstAutorunStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autorunstart.moc"
