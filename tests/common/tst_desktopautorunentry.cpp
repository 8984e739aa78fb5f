/*
 * Calls the autorun code directly: the functions that build the Exec value and entry text, then
 * DesktopAutorunEntry writing and removing the file in a temporary config folder. Expected files
 * are put together as entryHead, an Exec line and entryTail, and compared byte for byte.
 * desktop-file-validate and gio act as outside judges of the same entry, one of its format and one
 * of how a launcher reads it back. Two tests change state of the whole process, the working folder
 * or environment variables, and put it back before they check their results.
 */
#include "DesktopAutorunEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The marker text keeps a file that cannot be opened from looking like an empty one in a
// comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Both parts end with a newline, so a complete Exec line, including its own newline, fits between
// them without further separators.
const QByteArray entryHead = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Newsling\n"
                             "Comment=Czytnik kanałów RSS uruchamiany ukryty w obszarze powiadomień\n";
const QByteArray entryTail = "Icon=application-rss+xml\n"
                             "Terminal=false\n";

bool writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // Closing flushes the text and must come before the script is run, as Linux refuses to execute
    // a file that is still open for writing.
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// The autostart entry of the desktop: its exact text, the quoting of odd paths, where it is
// written and how failures come back.
class TstDesktopAutorunEntry : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString configHome() const { return m_dir->path() + QStringLiteral("/config"); }
    QString folder() const { return configHome() + QStringLiteral("/autostart"); }
    QString entryFile() const { return folder() + QStringLiteral("/Feedwatch.desktop"); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Makes only the parent. The autostart folder stays missing so that the tests can see
        // registerProgram create it.
        QVERIFY(QDir().mkpath(configHome()));
    }

    // Expected values are the characters that end up in the file, so the C++ literals carry one
    // more level of escaping. One backslash in the path becomes two by quoting and four by the
    // string escape, which the literal spells as eight. A double quote becomes two backslashes and
    // the quote.
    void execQuotesThePath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec"); // null: the path cannot be written

        QTest::newRow("plain") << "/opt/newsling/Feedwatch"
                               << "\"/opt/newsling/Feedwatch\" hid";
        QTest::newRow("spaces") << "/home/jan/Moje programy/Feedwatch"
                                << "\"/home/jan/Moje programy/Feedwatch\" hid";
        // A percent sign starts a field code in an Exec line, so a literal one has to be written
        // twice: "100%" becomes "100%%".
        QTest::newRow("percent-doubled") << "/opt/100% news/Feedwatch"
                                         << "\"/opt/100%% news/Feedwatch\" hid";
        // Left single, %f would be replaced by the launcher with a file argument; doubled, it
        // stays part of the path.
        QTest::newRow("field-code-lookalike") << "/opt/%f/Feedwatch"
                                              << "\"/opt/%%f/Feedwatch\" hid";
        // The quoting's backslash is itself doubled by the value's string escape.
        QTest::newRow("quote-backtick-dollar") << "/opt/a\"b`c$d/Feedwatch"
                                               << "\"/opt/a\\\\\"b\\\\`c\\\\$d/Feedwatch\" hid";
        // Quoting doubles the backslash, the value's string escape doubles both again.
        QTest::newRow("backslash") << "/opt/a\\b/Feedwatch"
                                   << "\"/opt/a\\\\\\\\b/Feedwatch\" hid";
        QTest::newRow("polish-letters") << "/opt/Żółw/Feedwatch"
                                        << "\"/opt/Żółw/Feedwatch\" hid";
        QTest::newRow("shell-characters-stay-quoted") << "/opt/a;b&c|d>e/Feed*?"
                                                      << "\"/opt/a;b&c|d>e/Feed*?\" hid";
        // Only the value's string escape applies here, so the result is one backslash and an n,
        // not the two backslashes a quoted character gets.
        QTest::newRow("newline-escaped") << "/opt/a\nb/Feedwatch"
                                         << "\"/opt/a\\nb/Feedwatch\" hid";
        QTest::newRow("tab-escaped") << "/opt/a\tb/Feedwatch"
                                     << "\"/opt/a\\tb/Feedwatch\" hid";
        // The literal is split after \x01 because a hex escape takes in every hex digit that
        // follows, and "\x01b" would be the single character 0x1B. The null QString marks the path
        // as refused.
        QTest::newRow("other-control-character-refused") << "/opt/a\x01"
                                                            "b/Feedwatch"
                                                         << QString();
    }

    void execQuotesThePath()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        const std::optional<std::string> value = autorun::desktopExecValue(program.toStdString());
        // A null expectation means a refusal. Checking this first lets the value be dereferenced
        // only where there is one.
        QCOMPARE(value.has_value(), !exec.isNull());
        if (value)
            QCOMPARE(QString::fromStdString(*value), exec);
    }

    void pathThatIsNotUtf8IsRefused()
    {
        // The first byte after the slash is a UTF-8 continuation byte with no lead byte before it,
        // so the path cannot be decoded.
        QVERIFY(!autorun::desktopExecValue(std::string("/opt/\xB3\xF3\xBF/Feedwatch")).has_value());
        QVERIFY(!autorun::desktopExecValue(std::string("/opt/\xC0\xAF/Feedwatch")).has_value()); // overlong '/'
    }

    void runValueQuotesThePath()
    {
        // The Run value is the same rule without the desktop's escapes.
        QCOMPARE(QString::fromStdString(autorun::runValueData("/home/jan/Moje programy/Feedwatch")),
                 QStringLiteral("\"/home/jan/Moje programy/Feedwatch\" hid"));
    }

    void registerWritesTheEntry_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("execLine");
        QTest::newRow("plain") << "/opt/newsling/Feedwatch" << QByteArray("Exec=\"/opt/newsling/Feedwatch\" hid\n");
        QTest::newRow("spaces-and-percent") << "/home/jan/Moje programy/50% off/Feedwatch"
                                            << QByteArray("Exec=\"/home/jan/Moje programy/50%% off/Feedwatch\" hid\n");
        QTest::newRow("quote-and-dollar")
            << "/opt/a\"b$c/Feedwatch" << QByteArray("Exec=\"/opt/a\\\\\"b\\\\$c/Feedwatch\" hid\n");
    }

    void registerWritesTheEntry()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, execLine);
        autorun::DesktopAutorunEntry entry(fsPath(folder()));
        // The path is known from the constructor, before anything has been written.
        QCOMPARE(QString::fromStdString(entry.filePath().string()), entryFile());
        std::string error;
        QVERIFY2(entry.registerProgram(fsPath(program), error), error.c_str());

        // The folder is created when missing, and holds the entry alone (no temporary file left).
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Feedwatch.desktop"});
        // Looks one level up as well, so a temporary file left beside the autostart folder would
        // also be found.
        QCOMPARE(QDir(configHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"autostart"});
        QCOMPARE(readAll(entryFile()), entryHead + execLine + entryTail);

        // The desktop's own checker accepts it.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing tool fails the test instead of skipping it, so the format check cannot
        // silently drop out.
        if (validator.isEmpty())
            QFAIL("desktop-file-validate is missing: scripts/setup installs desktop-file-utils");
        QProcess check;
        check.start(validator, {entryFile()});
        QVERIFY(check.waitForFinished(30000));
        QCOMPARE(check.exitCode(), 0);
        // Output must be empty too, because the checker can print remarks about an entry and still
        // exit with 0.
        QCOMPARE(check.readAllStandardOutput() + check.readAllStandardError(), QByteArray());
    }

    // A desktop's own launcher (GLib's, as GNOME starts autostart entries) reads the Exec line back
    // into exactly the program path and "hid".
    void launcherStartsTheProgramWithHid()
    {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QFAIL("gio is missing: scripts/setup installs libglib2.0-bin");
        // Holds spaces, quotes, a variable, a command in backticks, a backslash and non-ASCII
        // letters. If a shell expanded the line, $HOME and `id` would be replaced and the program
        // would not be found.
        const QString programFolder = m_dir->path() + QStringLiteral("/Moje \"programy\" $HOME `id` \\ Żółw");
        QVERIFY(QDir().mkpath(programFolder));
        const QString program = programFolder + QStringLiteral("/Feedwatch");
        const QString argumentsFile = m_dir->path() + QStringLiteral("/arguments");
        // The script writes its own path and then each argument on a line of its own. It writes to
        // a .new file and renames it, so the polling test never sees a half-written arguments
        // file.
        QVERIFY(writeScript(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$ARGUMENTS_FILE.new\" && mv "
                                     "\"$ARGUMENTS_FILE.new\" \"$ARGUMENTS_FILE\"\n"));

        autorun::DesktopAutorunEntry entry(fsPath(folder()));
        std::string error;
        QVERIFY2(entry.registerProgram(fsPath(program), error), error.c_str());
        QProcess launch;
        // Unlike a bare environment, this keeps what gio needs from the system. ARGUMENTS_FILE
        // reaches the script by inheritance through gio.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ARGUMENTS_FILE"), argumentsFile);
        environment.remove(QStringLiteral("DISPLAY"));
        launch.setProcessEnvironment(environment);
        launch.start(gio, {QStringLiteral("launch"), entryFile()});
        QVERIFY(launch.waitForFinished(30000));
        QCOMPARE(launch.readAllStandardError(), QByteArray());
        QCOMPARE(launch.exitCode(), 0);
        // gio can return before the launched program has done its work, so the test polls for the
        // file instead of reading it at once.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(argumentsFile), 20000);
        // Exactly two lines are expected. A path split at its spaces would give a different first
        // line or additional ones.
        QCOMPARE(QString::fromUtf8(readAll(argumentsFile)), program + QStringLiteral("\nhid\n"));
    }

    void registerReplacesWhatIsThere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("our-entry-with-an-old-path") << "old";
        QTest::newRow("someone-elses-file") << "foreign";
        QTest::newRow("symlink-replaced-target-untouched") << "symlink";
    }

    void registerReplacesWhatIsThere()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(folder()));
        const QString target = m_dir->path() + QStringLiteral("/elsewhere.desktop");
        const QByteArray targetText = "[Desktop Entry]\nType=Application\nName=Inny\nExec=inny\n";
        // For the symlink row the text goes into the target, and the link to it is made afterwards
        // under the entry's name.
        QFile file(kind == QLatin1String("symlink") ? target : entryFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray oldEntry = QByteArray::fromStdString(*autorun::desktopEntryText("/stare/miejsce/Feedwatch"));
        file.write(kind == QLatin1String("old") ? oldEntry : targetText);
        file.close();
        if (kind == QLatin1String("symlink"))
            QVERIFY(QFile::link(target, entryFile()));

        autorun::DesktopAutorunEntry entry(fsPath(folder()));
        std::string error;
        QVERIFY2(entry.registerProgram("/nowe/miejsce/Feedwatch", error), error.c_str());
        QCOMPARE(readAll(entryFile()), entryHead + "Exec=\"/nowe/miejsce/Feedwatch\" hid\n" + entryTail);
        // Writing through the link would leave it in place and overwrite its target. The link
        // itself must become a regular file, and the target must keep its text.
        QVERIFY(!QFileInfo(entryFile()).isSymLink());
        if (kind == QLatin1String("symlink"))
            QCOMPARE(readAll(target), targetText);
    }

    void registerFailsWithAMessage_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("autostart-is-a-file") << "file";
        QTest::newRow("config-folder-missing") << "no-config";
        QTest::newRow("folder-not-writable") << "read-only";
    }

    void registerFailsWithAMessage()
    {
        QFETCH(QString, obstacle);
        QString where = folder();
        if (obstacle == QLatin1String("file")) {
            // The file closes at the end of this block and leaves an empty regular file where the
            // folder should be.
            QFile file(folder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (obstacle == QLatin1String("no-config")) {
            where = m_dir->path() + QStringLiteral("/missing/autostart");
        } else {
            // Permission bits do not stop root from writing, so registration would succeed and the
            // row would prove nothing.
            if (geteuid() == 0)
                QSKIP("root writes into read-only folders; the other rows cover the failure");
            QVERIFY(QDir().mkpath(folder()));
            // Without the write bit no file can be created inside, while read and execute still
            // let the emptiness check below list the folder.
            QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
        }
        autorun::DesktopAutorunEntry entry(fsPath(where));
        std::string error;
        QVERIFY(!entry.registerProgram("/opt/newsling/Feedwatch", error));
        QVERIFY(!error.empty());
        // The message has to name the folder that was asked for, so that a reader can tell where
        // registration failed.
        QVERIFY2(QString::fromStdString(error).contains(where), error.c_str());
        // Nothing was made outside the autostart folder: no missing parents.
        QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/missing")));
        if (obstacle == QLatin1String("read-only")) {
            QVERIFY(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
            QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void relativeFolderIsNeverUsed()
    {
        // What a missing home leaves: nothing is written or removed relative to the working folder.
        const QString working = QDir::currentPath();
        // Changes the working folder of the whole test process, so that the relative path below
        // really leads to the planted file.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        QVERIFY(QDir().mkpath(QStringLiteral(".config/autostart")));
        QVERIFY(writeScript(QStringLiteral(".config/autostart/Feedwatch.desktop"), "[Desktop Entry]\n"));
        autorun::DesktopAutorunEntry entry(std::filesystem::path(".config/autostart"));
        std::string error;
        // Results are kept in variables and the file is read while the relative path still
        // resolves. The checks come after the working folder is restored, since a failing one
        // would return at once and leave later tests in the wrong folder.
        const bool registered = entry.registerProgram("/opt/newsling/Feedwatch", error);
        entry.unregisterProgram();
        const QByteArray left = readAll(QStringLiteral(".config/autostart/Feedwatch.desktop"));
        QDir::setCurrent(working);
        QVERIFY(!registered);
        QVERIFY(!error.empty());
        // Unchanged text shows both that registerProgram did not replace the file and that
        // unregisterProgram did not delete it.
        QCOMPARE(left, QByteArray("[Desktop Entry]\n"));
    }

    void unregisterRemovesAndStaysQuiet()
    {
        autorun::DesktopAutorunEntry entry(fsPath(folder()));
        std::string error;
        QVERIFY(entry.registerProgram("/opt/newsling/Feedwatch", error));
        QVERIFY(QFile::exists(entryFile()));
        entry.unregisterProgram();
        QVERIFY(!QFileInfo::exists(entryFile()));
        entry.unregisterProgram(); // a missing entry: nothing happens
        // Hidden files count as well, so a leftover temporary file would make this fail.
        QVERIFY(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        // A missing folder is not created by a removal.
        autorun::DesktopAutorunEntry nowhere(fsPath(m_dir->path() + QStringLiteral("/missing/autostart")));
        nowhere.unregisterProgram();
        QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/missing")));
    }

    void defaultFolderFollowsTheBaseDirectoryRule_data()
    {
        QTest::addColumn<QByteArray>("configHome"); // null: unset
        QTest::addColumn<QString>("expected");      // relative to the test's home
        QTest::newRow("unset") << QByteArray() << "/.config/autostart";
        QTest::newRow("empty") << QByteArray("") << "/.config/autostart";
        QTest::newRow("relative-is-ignored") << QByteArray("relative/config") << "/.config/autostart";
        QTest::newRow("absolute") << QByteArray("/srv/cfg") << "<abs>/srv/cfg/autostart";
        QTest::newRow("absolute-without-home") << QByteArray("/srv/cfg") << "<nohome><abs>/srv/cfg/autostart";
        QTest::newRow("relative-home-is-no-home") << QByteArray() << "<relhome><none>";
    }

    void defaultFolderFollowsTheBaseDirectoryRule()
    {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Remembered separately so that a variable that was not set is unset again afterwards
        // instead of being left defined.
        const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        if (expected.startsWith(QLatin1String("<nohome>"))) {
            // Drops the 8 characters of <nohome>: "<nohome><abs>/srv/cfg/autostart" becomes
            // "<abs>/srv/cfg/autostart", and the comparison later drops 5 more, leaving
            // "/srv/cfg/autostart".
            expected = expected.mid(8);
            qunsetenv("HOME");
        } else if (expected.startsWith(QLatin1String("<relhome>"))) {
            // A relative HOME is no home; the user database is not asked then.
            expected = expected.mid(9);
            qputenv("HOME", "relative/home");
        } else {
            qputenv("HOME", QFile::encodeName(m_dir->path()));
        }
        // isNull tells the rows that want the variable unset from those that give it a value.
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        // The environment is read during this call, so it has to sit between setting and restoring
        // the variables. The comparisons wait until both are restored.
        const QString found = QString::fromStdString(autorun::defaultAutostartFolder().string());
        qputenv("HOME", oldHome);
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
        if (expected == QLatin1String("<none>"))
            QCOMPARE(found, QString());
        else if (expected.startsWith(QLatin1String("<abs>")))
            QCOMPARE(found, expected.mid(5));
        else
            QCOMPARE(found, m_dir->path() + expected);
    }
};

// Runs the tests on a core application without a GUI, so the test program itself needs no display.
QTEST_GUILESS_MAIN(TstDesktopAutorunEntry)
#include "tst_desktopautorunentry.moc"
