#pragma once

#include "BaseFolder.h"
#include "ChannelTree.h"
#include "HeaderListModel.h"
#include "PasswordVault.h"
#include "StartupOptions.h"
#include "TestFolders.h"
#include "TreeFile.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTimer>

// A base folder after a first run, with a tree of channels and their item stores, for tests
// that drive the main window.
struct MainWindowFixture
{
    TestFolders folders;

    static QString guid(int n)
    {
        return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
    }

    MainWindowFixture()
    {
        folders.installShippedData();
        chooseBaseFolder(folders.appDataFolder(), folders.programFolder());
    }

    QString data() const { return folders.appDataFolder() + "Newsling/data/"; }
    QString storePath(int channel) const { return data() + guid(channel) + ".xml"; }

    StartupOptions options() const
    {
        StartupOptions options;
        options.appDataFolder = folders.appDataFolder();
        options.programFolder = folders.programFolder();
        options.keyFilePath = folders.configFolder() + "password.key";
        return options;
    }

    bool saveTree(const ChannelTree& tree) const
    {
        const PasswordVault vault(folders.configFolder() + "password.key");
        return TreeFile(vault).save(data() + "tvChannels.xml", tree);
    }

    static std::unique_ptr<TtvChannel> record(int n, const QString& url = QString())
    {
        auto record = std::make_unique<TtvChannel>();
        record->GUID = guid(n);
        record->url = url;
        record->enabled = true;
        return record;
    }

    // A tree of one channel, "Kanał", and its store as rssStore(1) holds it.
    bool saveOneChannelWithStore() const
    {
        ChannelTree tree;
        tree.addChannel(tree.root(), QStringLiteral("Kanał"), record(1));
        return saveTree(tree) && TestFolders::writeFile(storePath(1), rssStore(1));
    }

    // An RSS 2.0 store as synchronisation writes it: Beta (unread), a non-item sibling, alfa (read),
    // Gamma (unread).
    static QByteArray rssStore(int channel)
    {
        const QByteArray c = QByteArray::number(channel);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
               "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>Kanał " +
               c +
               "</title>\n"
               "<item GUID=\"{10000000-0000-4000-8000-00000000000" +
               c + "}\"><title>Beta " + c +
               "</title><link>http://127.0.0.1/1</link><description>Opis pierwszy</description>"
               "<pubDate>2003-06-10</pubDate><unread>1</unread></item>\n"
               "<category>x</category>\n"
               "<item GUID=\"{20000000-0000-4000-8000-00000000000" +
               c + "}\"><title>alfa " + c +
               "</title><description>Żółw w opisie</description><dc:creator>Jan</dc:creator>"
               "<unread>0</unread></item>\n"
               "<item GUID=\"{30000000-0000-4000-8000-00000000000" +
               c + "}\"><title>Gamma " + c +
               "</title><unread>1</unread></item>\n"
               "</channel></rss>\n";
    }
};

// Lets the event loop take turns, each to the point where it would wait for the user (the
// window's enable rules run there), until the action is enabled or disabled as asked. False when
// it never is within ten seconds.
inline bool waitUntilEnabled(const QAction* action, bool enabled)
{
    QElapsedTimer clock;
    clock.start();
    while (action->isEnabled() != enabled) {
        if (clock.hasExpired(10000))
            return false;
        QEventLoop turn;
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &turn,
                         &QEventLoop::quit);
        QTimer::singleShot(100, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return true;
}

// The captions of a list's rows, top to bottom.
inline QStringList titles(const QAbstractItemView* list)
{
    QStringList result;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        result << list->model()->index(i, 0).data().toString();
    return result;
}

inline int rowCount(const QAbstractItemView* list)
{
    return list->model()->rowCount();
}

// The headers list's row with its hidden fields.
inline const HeaderRow& headerRow(const QAbstractItemView* list, int row)
{
    return qobject_cast<const HeaderListModel*>(list->model())->row(row);
}

// A click on the row: it becomes current and the only one selected.
inline void selectRow(QAbstractItemView* list, int row)
{
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Ctrl+click: the row joins the selection.
inline void addToSelection(QAbstractItemView* list, int row)
{
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

inline bool isRowSelected(const QAbstractItemView* list, int row)
{
    return list->selectionModel()->isRowSelected(row, QModelIndex());
}

inline int selectedRowCount(const QAbstractItemView* list)
{
    return static_cast<int>(list->selectionModel()->selectedRows().size());
}

// The row of the focus mark, -1 for none.
inline int currentRow(const QAbstractItemView* list)
{
    return list->currentIndex().isValid() ? list->currentIndex().row() : -1;
}
