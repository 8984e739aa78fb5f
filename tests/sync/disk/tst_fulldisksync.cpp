#include "ChannelTree.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"
#include "SyncToolRun.h"
#include "TestFolders.h"
#include "TreeFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace {

constexpr int kChannels = 20;
constexpr qint64 kFileSizeLimit = 12 * 1024; // without a tmpfs: new stores are larger, the tree file is not

QString guidOf(int channel)
{
    return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(channel, 12, 10, QLatin1Char('0'));
}

QByteArray feedOf(int generation, int items)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>T</title>\n";
    for (int i = 0; i < items; ++i)
        feed += "<item><title>Pokolenie " + QByteArray::number(generation) + " wiadomość " + QByteArray::number(i) +
                "</title><description>" + QByteArray(300, 'x') + "</description></item>\n";
    return feed + "</channel></rss>\n";
}

} // namespace

// A whole feedwatch-sync run on a base folder whose disk fills up on the way: every channel
// either reports "Uaktualniono" and has its new store, or keeps its old store byte for byte;
// the tree file stays readable and the run does not end as a success.
class TestFullDiskSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;
    HttpTestServer m_server;
    bool m_tmpfs = false;

    QString base() const { return m_folders->root() + QStringLiteral("base/"); }
    QString storePath(int channel) const { return base() + QStringLiteral("data/") + guidOf(channel) + ".xml"; }
    QString treePath() const { return base() + QStringLiteral("data/tvChannels.xml"); }

    SyncToolRun runTool(bool limited)
    {
        return runSyncTool(QStringLiteral(FEEDWATCH_SYNC_TOOL), *m_folders, {QStringLiteral("--base"), base()},
                           limited && !m_tmpfs ? kFileSizeLimit : -1);
    }

    // Fills the tmpfs up to `room` bytes of free space.
    void leaveRoom(qint64 room)
    {
        QFile filler(base() + QStringLiteral("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - room)));
    }

private slots:
    void initTestCase()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_server.isListening());
        QVERIFY(QDir().mkpath(base()));
        std::signal(SIGXFSZ, SIG_IGN);
        if (unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", QFile::encodeName(base()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") ==
                0) {
            m_tmpfs = true;
        } else {
            qInfo("cannot mount a tmpfs here (%s); a file size limit makes the writes fail instead",
                  std::strerror(errno));
        }
        QVERIFY(QDir().mkpath(base() + "data"));
        QVERIFY(QDir().mkpath(base() + "temp"));

        const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
        ChannelTree tree;
        for (int c = 0; c < kChannels; ++c) {
            auto record = std::make_unique<TtvChannel>();
            record->url = m_server.url(QStringLiteral("/feed%1.xml").arg(c));
            record->GUID = guidOf(c);
            record->enabled = true;
            tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(c), std::move(record));
        }
        QVERIFY(TreeFile(vault).save(treePath(), tree));
    }

    void cleanupTestCase()
    {
        if (m_tmpfs)
            umount2(QFile::encodeName(base()).constData(), MNT_DETACH);
    }

    void diskFillingUpDuringARun()
    {
        for (int c = 0; c < kChannels; ++c)
            m_server.setEndpoint(QStringLiteral("/feed%1.xml").arg(c), HttpTestServer::ok(feedOf(0, 10)));
        QCOMPARE(runTool(false).exitCode, 0);
        QHash<int, QByteArray> before;
        for (int c = 0; c < kChannels; ++c) {
            before[c] = TestFolders::readFile(storePath(c));
            QVERIFY(before[c].contains("Pokolenie 0"));
        }

        // Each new store is three times the old one (16 KB of the tmpfs instead of 8 KB). With
        // up to eight downloads on their way and the merge's new store, a channel needs about
        // 100 KB at its turn and leaves 8 KB more behind: a few fit, then the disk is full.
        for (int c = 0; c < kChannels; ++c)
            m_server.setEndpoint(QStringLiteral("/feed%1.xml").arg(c), HttpTestServer::ok(feedOf(1, 30)));
        if (m_tmpfs)
            leaveRoom(120 * 1024);
        const SyncToolRun run = runTool(true);

        QVERIFY2(run.exitCode != 0, qPrintable(run.out));
        // Every feed is well formed: a full disk is never blamed on one.
        QVERIFY2(!run.out.contains(QStringLiteral("Zły format kanału")), qPrintable(run.out));
        int updated = 0;
        for (int c = 0; c < kChannels; ++c) {
            const QByteArray store = TestFolders::readFile(storePath(c));
            if (run.out.contains(QStringLiteral("Uaktualniono Kanał %1\n").arg(c))) {
                ++updated;
                QVERIFY2(store.contains("Pokolenie 1 wiadomość 29"), qPrintable(guidOf(c)));
                QVERIFY(store.trimmed().endsWith("</rss>"));
            } else {
                QVERIFY2(store == before[c], qPrintable(guidOf(c)));
                const QString name = QStringLiteral("Kanał %1").arg(c);
                const QStringList lines = run.out.split(u'\n');
                const bool told = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
                    return line.endsWith(name) || line.contains(name + u' ');
                });
                QVERIFY2(told, qPrintable(name + QStringLiteral(" failed without a report line")));
            }
        }
        qInfo("%d of %d channels updated before the disk was full", updated, kChannels);
        QVERIFY2(updated < kChannels, qPrintable(run.out));
        if (m_tmpfs)
            QVERIFY2(updated > 0, qPrintable(run.out)); // the disk filled up during the run, not before it

        // The tree file is the old one or a whole new one, and the next run with room works.
        const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
        ChannelTree tree;
        QVERIFY(TreeFile(vault).load(treePath(), tree).ok);
        QCOMPARE(tree.nodeCount(), kChannels + 1);
        QFile::remove(base() + QStringLiteral("filler"));
        QCOMPARE(runTool(false).exitCode, 0);
        QVERIFY(TestFolders::readFile(storePath(kChannels - 1)).contains("Pokolenie 1 wiadomość 29"));
    }
};

QTEST_GUILESS_MAIN(TestFullDiskSync)
#include "tst_fulldisksync.moc"
