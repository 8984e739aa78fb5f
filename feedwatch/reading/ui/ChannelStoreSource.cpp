/*
 * Keeps one channel store open in memory and serves the headers list and the content view from it.
 * fill() lists a store, taking the rows prepareRows() built ahead when they still fit; setUnread()
 * and page() then find an item in that same document by its row. The counter m_changes ties these
 * together, as rows prepared under an older number are refused. Read marks change only the
 * document in memory and set m_unsaved, until save() writes them.
 */
#include "ChannelStoreSource.h"

#include "BaseFolder.h"
#include "ContentUrls.h"
#include "ItemAddresses.h"
#include "ItemMarks.h"
#include "ItemNodes.h"
#include "ItemPage.h"
#include "SaveFileCommit.h"
#include "WorkingStyleSheet.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

ChannelStoreSource::ChannelStoreSource(const BaseFolder& folders)
    : m_folders(folders)
{
}

QString ChannelStoreSource::storePath(const QString& guid) const
{
    return m_folders.dataFile(guid + QStringLiteral(".xml"));
}

bool ChannelStoreSource::hasStore(const QString& guid) const
{
    return QFile::exists(storePath(guid));
}

bool ChannelStoreSource::holds(const QString& guid) const
{
    // The guid is the store's file name without ".xml". completeBaseName() cuts the last suffix
    // only, so "a.b.xml" gives "a.b".
    return m_doc.isOpen() && QFileInfo(m_doc.path()).completeBaseName() == guid;
}

ChannelStoreSource::Fill ChannelStoreSource::fill(const QString& guid, const QString& channelName,
                                                  const QString& keyword, bool fromMemory, bool keepTemp,
                                                  QList<HeaderRow>& rows, bool* prepared)
{
    // A working copy left by a failed synchronisation goes; marks made on screen reach the disk.
    if (!keepTemp)
        QFile::remove(m_folders.tempFile(guid + QStringLiteral(".xml")));
    // This has to come before open() below, because unsaved marks exist only in the document that
    // open() replaces.
    saveChanged();
    rows.clear();
    // Prepared rows are taken out on every call: they serve one fill at most, and a request they
    // do not fit drops them.
    std::optional<Prepared> ready = std::exchange(m_prepared, std::nullopt);
    // The rows fit only the same request with m_changes untouched since. Rows prepared at 7 are
    // refused once a setUnread() has made it 8.
    const bool takesPrepared = fromMemory && ready && ready->changes == m_changes && ready->guid == guid &&
                               ready->channelName == channelName && ready->keyword == keyword;
    if (prepared)
        *prepared = takesPrepared;
    if (takesPrepared) {
        rows = std::move(ready->rows);
        m_listed = true;
        m_listedWhole = keyword.isEmpty();
        m_listedOk = true;
        return Fill::Listed;
    }
    // A new listing counts as a change, so a prepareRows() that is inside its idle() call when
    // this runs finds another number and gives up.
    ++m_changes;
    m_listed = false;
    if (!fromMemory) {
        const QString path = storePath(guid);
        // The former document stays open on this return, but m_listed is false by now, so
        // itemNode() finds nothing in it.
        if (!QFile::exists(path))
            return Fill::NoStore;
        m_doc.open(path);
        m_unsaved = false;
    }
    FillResult result;
    if (m_doc.isOpen() && m_doc.formatError().isEmpty())
        result = fillHeaderRows(m_doc, keyword, guid, channelName);
    else
        result.ok = false;
    rows = std::move(result.rows);
    m_listed = m_doc.isOpen();
    m_listedWhole = keyword.isEmpty() && result.ok;
    m_listedOk = result.ok;
    return result.ok ? Fill::Listed : Fill::BadFormat;
}

bool ChannelStoreSource::save()
{
    if (!m_doc.isOpen() || !m_doc.save())
        return false;
    // Cleared only after a successful write: after a failed one the marks still count as unsaved
    // and the next saveChanged() tries again.
    m_unsaved = false;
    return true;
}

bool ChannelStoreSource::saveChanged()
{
    // True also when there was nothing to write; false means that a needed write failed.
    return !m_unsaved || save();
}

void ChannelStoreSource::close()
{
    ++m_changes;
    m_prepared.reset();
    m_doc.close();
    // From here on itemNode() gives null for rows that are still on screen.
    m_listed = false;
    m_unsaved = false; // nothing is left in memory to write
}

bool ChannelStoreSource::reopen(const std::function<void()>& idle)
{
    ++m_changes;
    m_prepared.reset();
    return m_doc.openAgain(idle);
}

bool ChannelStoreSource::prepareRows(const QString& guid, const QString& channelName, const QString& keyword,
                                     const std::function<void()>& idle,
                                     const std::function<void(QList<HeaderRow>&)>& arrange)
{
    m_prepared.reset();
    if (!holds(guid) || !m_doc.formatError().isEmpty())
        return false;
    // The number stands for this walk. idle() and arrange() are the caller's code and may come
    // back into this object, for instance to set a mark, which would make the rows out of date. So
    // the number is compared during the walk, after it and again after arrange().
    const quint64 walked = ++m_changes;
    FillResult result = fillHeaderRows(m_doc, keyword, guid, channelName, [&] {
        idle();
        return m_changes == walked;
    });
    if (!result.ok || !result.saved || m_changes != walked)
        return false;
    arrange(result.rows);
    if (m_changes != walked)
        return false;
    m_prepared = Prepared{walked, guid, channelName, keyword, std::move(result.rows)};
    return true;
}

xmlNode* ChannelStoreSource::itemNode(const HeaderRow& row)
{
    // row.id counts element siblings in the listed document, so it means something only while that
    // document is open and listed.
    return m_doc.isOpen() && m_listed ? ::GetItemNode(m_doc, row.id) : nullptr;
}

bool ChannelStoreSource::setUnread(const HeaderRow& row, bool unread)
{
    // A row without a node ends here, before m_changes and m_unsaved are touched, so prepared rows
    // stay valid and no needless write follows.
    if (!setItemUnread(itemNode(row), unread))
        return false;
    ++m_changes;
    m_unsaved = true;
    return true;
}

QString ChannelStoreSource::feedAddress(const HeaderRow& row) const
{
    return m_feedAddresses ? m_feedAddresses(row.chGuid) : QString();
}

std::optional<QUrl> ChannelStoreSource::page(const HeaderRow& row)
{
    // The store's stylesheet instruction renders the one item the working style sheet names, with
    // its links resolved where the feed meant them: the page itself lies in the data folder.
    const xmlNode* item = itemNode(row);
    // One working copy serves all items and each call writes this row's GUID into it, so this must
    // happen before a URL is handed out.
    const StyleSheetResult written = writeWorkingStyleSheet(
        m_folders.dataFile(styleSheetTemplateName(row.version)), row.guid,
        m_folders.dataFile(QStringLiteral("rss_xslt.xsl")), itemAddresses(item, feedAddress(row)));
    if (written == StyleSheetResult::TemplateUnreadable || written == StyleSheetResult::GuidRefused)
        return std::nullopt;
    // The item alone, from the document in memory; the store itself where that cannot be written.
    if (item) {
        const QByteArray document = itempage::document(m_doc.document().get(), item);
        const QString path = m_folders.dataFile(itempage::fileName());
        if (!document.isEmpty() && SaveScratchFile(path, document)) {
            QUrl url = QUrl::fromLocalFile(path);
            // The file name is the same for every item; the fragment makes the URLs of two items
            // differ.
            url.setFragment(row.guid);
            return url;
        }
    }
    return QUrl(itemPageUrl(m_folders.data(), row.chGuid, row.guid));
}
