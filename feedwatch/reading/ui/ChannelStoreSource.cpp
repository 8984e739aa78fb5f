#include "ChannelStoreSource.h"

#include "BaseFolder.h"
#include "ContentUrls.h"
#include "ItemMarks.h"
#include "ItemNodes.h"
#include "WorkingStyleSheet.h"

#include <QFile>
#include <QFileInfo>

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
    return m_doc.isOpen() && QFileInfo(m_doc.path()).completeBaseName() == guid;
}

ChannelStoreSource::Fill ChannelStoreSource::fill(const QString& guid, const QString& channelName,
                                                  const QString& keyword, bool fromMemory, bool keepTemp,
                                                  QList<HeaderRow>& rows)
{
    // A working copy left by a failed synchronisation goes; marks made on screen reach the disk.
    if (!keepTemp)
        QFile::remove(m_folders.tempFile(guid + QStringLiteral(".xml")));
    saveChanged();
    rows.clear();
    if (!fromMemory) {
        const QString path = storePath(guid);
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
    return result.ok ? Fill::Listed : Fill::BadFormat;
}

bool ChannelStoreSource::save()
{
    if (!m_doc.isOpen() || !m_doc.save())
        return false;
    m_unsaved = false;
    return true;
}

bool ChannelStoreSource::saveChanged()
{
    return !m_unsaved || save();
}

bool ChannelStoreSource::reopen(const std::function<void()>& idle)
{
    return m_doc.openAgain(idle);
}

xmlNode* ChannelStoreSource::itemNode(const HeaderRow& row)
{
    return m_doc.isOpen() ? ::GetItemNode(m_doc, row.id) : nullptr;
}

bool ChannelStoreSource::setUnread(const HeaderRow& row, bool unread)
{
    if (!setItemUnread(itemNode(row), unread))
        return false;
    m_unsaved = true;
    return true;
}

std::optional<QUrl> ChannelStoreSource::page(const HeaderRow& row)
{
    // The store's stylesheet instruction renders the one item the working style sheet names.
    const StyleSheetResult written =
        writeWorkingStyleSheet(m_folders.dataFile(styleSheetTemplateName(row.version)), row.guid,
                               m_folders.dataFile(QStringLiteral("rss_xslt.xsl")));
    if (written == StyleSheetResult::TemplateUnreadable || written == StyleSheetResult::GuidRefused)
        return std::nullopt;
    return QUrl(itemPageUrl(m_folders.data(), row.chGuid, row.guid));
}
