/*
 * Checks writers of several file kinds against a target in a folder with almost no room left. Each
 * data row first makes a valid old file and a function that tries to replace it, then the room is
 * cut to one page, the function runs and the room is given back. The folder is a small tmpfs where
 * mounting is allowed; elsewhere a file size limit on this process makes the writes fail. m_tmpfs
 * records which of the two is in force, and leaveRoom() and freeRoom() must bracket the write.
 */
#include "ChannelTree.h"
#include "IniFile.h"
#include "ItemExport.h"
#include "ItemStore.h"
#include "PasswordVault.h"
#include "SaveTextToFile.h"
#include "TreeFile.h"
#include "TtvChannel.h"
#include "WorkingStyleSheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 pageSize = 4096;

QByteArray readAll(const QString& path)
{
    // The marker makes a target that vanished differ from the old bytes, and from an empty file,
    // in the final comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A feed of roughly `size` bytes: small enough that the whole text sits in one write buffer,
// so only the last flush can notice that the disk is full.
QByteArray feedOfSize(qsizetype size)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>t</title>\n";
    int n = 0;
    // Grows by whole items, so the result exceeds size by at most one item of about 190 bytes and
    // the closing tags.
    while (feed.size() < size)
        feed += "<item><title>Wiadomość " + QByteArray::number(++n) + "</title><description>" + QByteArray(120, 'x') +
                "</description></item>\n";
    feed += "</channel></rss>\n";
    return feed;
}

} // namespace

// Every atomic write must keep the old file and report failure when the disk fills up, also
// when only the last buffered chunk fails to reach it.
class TestFullDisk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_base;
    QString m_folder;
    bool m_tmpfs = false;
    QString m_skipReason;

    // Leaves about `bytes` of room for new data: fills the tmpfs, or limits the size of any file.
    void leaveRoom(qint64 bytes)
    {
        if (m_tmpfs) {
            QFile filler(m_folder + QStringLiteral("/filler"));
            // Unbuffered, so a full disk shows at once as a short or failed write and ends the
            // loop below.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(pageSize, 'f');
            while (filler.write(block) == block.size()) {
            }
            // Cutting the filler's tail gives the room back: a filler of 60 pages shrinks to 59
            // when one page is asked for.
            QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - bytes)));
        } else {
            // Only the soft limit is lowered. The hard one stays infinite, so freeRoom() can raise
            // the soft one again without privileges.
            const rlimit limit{rlim_t(bytes), RLIM_INFINITY};
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
    }

    // Undoes both ways of limiting and does no harm when nothing is limited, so it can run after
    // the write and again in cleanup().
    void freeRoom()
    {
        QFile::remove(m_folder + QStringLiteral("/filler"));
        const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        m_folder = m_base.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(m_folder));
        // A file beyond RLIMIT_FSIZE would kill the process instead of failing the write.
        std::signal(SIGXFSZ, SIG_IGN);
        // A private mount namespace keeps the tmpfs invisible to the rest of the system and needs
        // privileges. The first step that fails skips the others and leaves the size limit as the
        // means.
        if (unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=256k,mode=0700") == 0) {
            m_tmpfs = true;
        } else {
            qInfo("cannot mount a tmpfs here (%s); a file size limit makes the writes fail instead",
                  std::strerror(errno));
        }
    }

    void cleanupTestCase()
    {
        freeRoom();
        // A lazy unmount succeeds even if a file in the folder is still open.
        if (m_tmpfs)
            umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    // Runs after each data row, also when a failed check left the test before its own freeRoom().
    void cleanup() { freeRoom(); }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("tree-file") << QStringLiteral("tree");
        QTest::newRow("settings-file") << QStringLiteral("ini");
        QTest::newRow("downloaded-text") << QStringLiteral("text");
        QTest::newRow("prepared-download") << QStringLiteral("prepare");
        QTest::newRow("merged-store") << QStringLiteral("merge");
        QTest::newRow("exported-archive-page") << QStringLiteral("export");
        QTest::newRow("working-style-sheet") << QStringLiteral("style");
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, writer);
        const QString path = m_folder + QStringLiteral("/target.xml");
        // The rows share one target path, so the file of the previous row has to go first.
        QFile::remove(path);
        const PasswordVault vault(m_base.filePath(QStringLiteral("key/password.key")));
        const TreeFile treeFile(vault);

        // The old file, written while there is room, then a new text of 6-12 KB.
        std::function<bool()> write;
        // The tree and the settings object live outside the branches because write captures them
        // by reference and is called after the branch has ended.
        ChannelTree bigTree;
        IniFile ini(path);
        if (writer == u"tree") {
            ChannelTree small;
            QVERIFY(treeFile.save(path, small));
            for (int i = 0; bigTree.treeOrder().size() < 20; ++i)
                bigTree.addChannel(bigTree.root(), QStringLiteral("Kanał %1").arg(i), std::make_unique<TtvChannel>());
            // A larger text could be flushed before the end, and the row would no longer test the
            // last flush.
            QVERIFY(treeFile.serialize(bigTree).size() < 16 * 1024);
            write = [&] { return treeFile.save(path, bigTree); };
        } else if (writer == u"ini") {
            // Four values of 1500 characters make an old file of over 6000 bytes; the fifth brings
            // the new text to over 7500, well beyond the 4096 left.
            for (int i = 0; i < 4; ++i)
                QVERIFY(
                    ini.writeString(QStringLiteral("Options"), QStringLiteral("Key%1").arg(i), QString(1500, u'v')));
            write = [&] {
                return ini.writeString(QStringLiteral("Options"), QStringLiteral("Key9"), QString(1500, u'w'));
            };
        } else if (writer == u"text") {
            QVERIFY(SaveTextToFile(path, "<rss/>"));
            write = [&] { return SaveTextToFile(path, feedOfSize(10 * 1024)); };
        } else if (writer == u"prepare") {
            // Here the target is also the input: the function reads this file and replaces it.
            QVERIFY(SaveTextToFile(path, feedOfSize(6 * 1024)));
            write = [&] { return prepareDownloadedFile(path); };
        } else if (writer == u"export") {
            // The page to export lies outside the small file system.
            const QString page = m_base.filePath(QStringLiteral("page.xml"));
            QVERIFY(SaveTextToFile(page, feedOfSize(10 * 1024)));
            QVERIFY(SaveTextToFile(path, "<rss/>"));
            // Captured by value, since page is gone once this branch ends.
            write = [page, path] { return exportArchivePage(page, path, QStringLiteral("news.xml.xsl")); };
        } else if (writer == u"style") {
            const QString templatePath = m_base.filePath(QStringLiteral("template.xsl"));
            QVERIFY(SaveTextToFile(templatePath, "<xsl>{{GUID}}" + QByteArray(3 * 1024, ' ') + "</xsl>"));
            QVERIFY(SaveTextToFile(path, "<xsl/>"));
            write = [templatePath, path] {
                return writeWorkingStyleSheet(templatePath, QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
                                              path) == StyleSheetResult::Written;
            };
        } else {
            QVERIFY(SaveTextToFile(path, feedOfSize(6 * 1024)));
            // The merge works on a prepared download, so this step has to succeed while there is
            // still room.
            QVERIFY(prepareDownloadedFile(path));
            write = [&] { return mergeDownload(path, ReadMarks(), false, {}).ok; };
        }
        const QByteArray before = readAll(path);
        QVERIFY(before.size() > 0);

        leaveRoom(pageSize);
        // A failed check inside leaveRoom() returns only from that helper, so the test has to stop
        // here itself.
        if (QTest::currentTestFailed())
            return;
        const bool written = write();
        // Comes before the checks, because the filler would otherwise show up in the folder
        // listing below.
        freeRoom();

        QVERIFY2(!written, "a write that did not reach the disk was reported as done");
        QCOMPARE(readAll(path), before);
        const QStringList left = QDir(m_folder).entryList(QDir::Files);
        // Only the target may remain, so a temporary file left by the failed write fails the row.
        QCOMPARE(left, QStringList{QStringLiteral("target.xml")});
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
