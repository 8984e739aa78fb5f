/*
 * Starts the program named by FEEDWATCH_AUTOSTART as a separate process in a throwaway home and
 * checks its exit status, its output and what it left on disk. init builds a new folder tree
 * before each test function and data row, and the path helpers derive from m_dir, so they work
 * only after it. registerEntry plants an entry through DesktopAutorunEntry itself, run launches
 * the program, and snapshots taken before and after are compared. One test runs ldd on the program
 * instead of starting it.
 */
#include "DesktopAutorunEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every path under a folder with its size, to see that a run wrote nothing.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    // Hidden is needed to see .config, and System to list broken links.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Each line is the path below the folder plus the size: a 5-byte /tmp/x/config/a under
        // /tmp/x becomes "/config/a 5".
        entries << it.filePath().mid(folder.size()) + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    // Directory iteration has no fixed order, so two snapshots of the same tree compare equal only
    // once sorted.
    entries.sort();
    return entries;
}

} // namespace

// The autorun remover as the user runs it: it removes the entry and ends with status 0 in every
// case, says nothing, needs no display and writes nothing.
class TstAutostart : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString home() const { return m_dir->path() + QStringLiteral("/home"); }
    QString configHome() const { return m_dir->path() + QStringLiteral("/config"); }
    QString entryFile() const { return configHome() + QStringLiteral("/autostart/Feedwatch.desktop"); }

    // Runs autostart with a bare environment: no display of any kind.
    struct Run
    {
        // These defaults stand for a failed run: when run gives up early, -1 and CrashExit make
        // the callers' comparisons fail.
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QByteArray output;
    };
    Run run(const QStringList& arguments, bool withConfigHome = true) const
    {
        // Starts out empty, so the child inherits nothing from the test's own environment and its
        // home and config can only point into m_dir.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        if (withConfigHome)
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir->path());
        process.start(QStringLiteral(FEEDWATCH_AUTOSTART), arguments);
        Run result;
        // False also when the program could not be started. After a timeout the child is killed
        // and waited for again, so it has ended before the QProcess is destroyed.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(5000);
            return result;
        }
        result.exitCode = process.exitCode();
        result.status = process.exitStatus();
        result.output = process.readAllStandardOutput() + process.readAllStandardError();
        return result;
    }

    void registerEntry(const QString& folder) const
    {
        autorun::DesktopAutorunEntry entry(QFile::encodeName(folder).toStdString());
        std::string error;
        // A failed check returns from this helper only and the caller carries on, though the test
        // is still recorded as failed.
        QVERIFY2(entry.registerProgram("/opt/newsling/Feedwatch", error), error.c_str());
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Both parents must exist beforehand, because registerProgram creates the autostart folder
        // but no missing folders above it.
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/.config")));
        QVERIFY(QDir().mkpath(configHome()));
    }

    void linksNoToolkit()
    {
        const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
        QVERIFY(!ldd.isEmpty());
        QProcess process;
        process.start(ldd, {QStringLiteral(FEEDWATCH_AUTOSTART)});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString libraries = QString::fromLocal8Bit(process.readAllStandardOutput());
        // Proves that ldd really listed libraries; without it, unexpected output would pass the
        // negative checks below.
        QVERIFY2(libraries.contains(QLatin1String("libc.so")), qPrintable(libraries));
        for (const char* toolkit : {"libQt", "libX11", "libxcb", "libwayland", "libgtk", "libglib"})
            QVERIFY2(!libraries.contains(QLatin1String(toolkit)), qPrintable(libraries));
    }

    void removesTheEntryAndEndsTheSameWayAgain_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no-arguments") << QStringList();
        QTest::newRow("arguments-are-ignored") << QStringList{"--help", "hid", "/etc/passwd"};
    }

    void removesTheEntryAndEndsTheSameWayAgain()
    {
        QFETCH(QStringList, arguments);
        registerEntry(configHome() + QStringLiteral("/autostart"));
        QVERIFY(QFile::exists(entryFile()));
        // A neighbouring entry, written before the snapshot, shows that the program leaves other
        // autostart files alone.
        QFile other(configHome() + QStringLiteral("/autostart/Inny.desktop"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Inny\nExec=inny\n");
        other.close();
        const QStringList before = snapshot(m_dir->path());

        const Run first = run(arguments);
        QCOMPARE(first.status, QProcess::NormalExit);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.output, QByteArray());
        QVERIFY(!QFile::exists(entryFile()));
        // Only the entry went; nothing was written anywhere else in its home or config.
        QStringList expected = before;
        expected.removeIf([](const QString& line) { return line.contains(QLatin1String("Feedwatch.desktop")); });
        QCOMPARE(snapshot(m_dir->path()), expected);

        // Starts from the state the first run left, so there is nothing to remove, and the result
        // must be the same.
        const Run second = run(arguments);
        QCOMPARE(second.status, QProcess::NormalExit);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, QByteArray());
        QCOMPARE(snapshot(m_dir->path()), expected);
    }

    void defaultFolderIsTheUsersConfig()
    {
        // Without XDG_CONFIG_HOME the entry lives under ~/.config, where the reader writes it.
        registerEntry(home() + QStringLiteral("/.config/autostart"));
        const Run result = run({}, false);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!QFile::exists(home() + QStringLiteral("/.config/autostart/Feedwatch.desktop")));
    }

    void everyFailureEndsWithZero_data()
    {
        QTest::addColumn<QString>("situation");
        // Matches neither branch of the test, so only the empty config folder from init exists.
        QTest::newRow("no-autostart-folder") << "none";
        QTest::newRow("autostart-is-a-file") << "file";
        QTest::newRow("entry-is-a-folder") << "folder";
    }

    void everyFailureEndsWithZero()
    {
        QFETCH(QString, situation);
        if (situation == QLatin1String("file")) {
            QFile file(configHome() + QStringLiteral("/autostart"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (situation == QLatin1String("folder")) {
            // Creates a folder under the entry's own name. It is empty, so a removal call that
            // also accepts empty folders would delete it, and the last snapshot would differ.
            QVERIFY(QDir().mkpath(entryFile()));
        }
        const QStringList before = snapshot(m_dir->path());
        const Run result = run({});
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, QByteArray());
        QCOMPARE(snapshot(m_dir->path()), before);
    }
};

QTEST_GUILESS_MAIN(TstAutostart)
#include "tst_autostart.moc"
