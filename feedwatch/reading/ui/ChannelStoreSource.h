#pragma once

#include "ChannelDocument.h"
#include "HeaderSource.h"

#include <QList>

#include <functional>
#include <optional>
#include <utility>

class BaseFolder;

// The rows of one channel's item store, data/<GUID>.xml, opened in a ChannelDocument. Read marks
// change the document in memory and reach the file at the next fill and at close.
class ChannelStoreSource : public HeaderSource
{
public:
    // folders is read at each use: the base folder is chosen after the window is made.
    explicit ChannelStoreSource(const BaseFolder& folders);
    // Where the feed's address of a channel (by its GUID) is read, at each page.
    void setFeedAddresses(std::function<QString(const QString& chGuid)> lookup) { m_feedAddresses = std::move(lookup); }

    enum class Fill { Listed, NoStore, BadFormat };

    // The store's rows filtered by keyword, from the file or (fromMemory) from the document open.
    // The download working copy of the same name goes first unless keepTemp.
    // A fill from memory takes the rows prepareRows() made while the document has not changed
    // since, in the order arrange gave them; prepared then says so.
    Fill fill(const QString& guid, const QString& channelName, const QString& keyword, bool fromMemory, bool keepTemp,
              QList<HeaderRow>& rows, bool* prepared = nullptr);

    bool hasStore(const QString& guid) const;
    QString storePath(const QString& guid) const;
    const ChannelDocument& document() const { return m_doc; }

    // Writes the document to its file (read marks made in memory reach the disk).
    bool save();
    // The same, only when marks changed since it was opened or saved: a big store is not written
    // again for nothing.
    bool saveChanged();
    // The synchronisation replaces the file: let go of it, then read the new one in pieces.
    bool isStore(const QString& path) const { return m_doc.isOpen() && m_doc.path() == path; }
    void close();
    // True when the document was read again and is the store of guid.
    bool reopen(const std::function<void()>& idle);
    bool holds(const QString& guid) const;
    // Whether the rows last listed are every item of the open document, as it stands: no keyword
    // left one out and the walk went to the end. Their marks are then the document's.
    bool listsWholeDocument() const { return m_listed && m_listedWhole; }
    // Whether the rows last listed are guid's document as it stands: listed without error from
    // the document open now (marks made since are the rows' too).
    bool listsCurrentDocument(const QString& guid) const { return m_listed && m_listedOk && holds(guid); }
    // Walks the document read again into rows ahead of its relisting, with idle run between
    // items (a big store keeps no window waiting), then hands them to arrange. Given up, false,
    // when idle let the document be opened, closed or marked meanwhile.
    bool prepareRows(const QString& guid, const QString& channelName, const QString& keyword,
                     const std::function<void()>& idle, const std::function<void(QList<HeaderRow>&)>& arrange);

    OnView::Source kind() const override { return OnView::Source::Channel; }
    xmlNode* itemNode(const HeaderRow& row) override;
    bool setUnread(const HeaderRow& row, bool unread) override;
    std::optional<QUrl> page(const HeaderRow& row) override;
    QString pageFile() const override { return m_doc.path(); }
    QString feedAddress(const HeaderRow& row) const override;

private:
    const BaseFolder& m_folders;
    std::function<QString(const QString&)> m_feedAddresses;
    ChannelDocument m_doc;
    bool m_unsaved = false; // marks changed in the document since it was opened or saved
    // The rows listed are the document's: their ids are its item positions. A document read
    // again after a synchronisation holds other items until its rows are listed.
    bool m_listed = false;
    bool m_listedWhole = false;
    bool m_listedOk = false;
    // Counts every opening, closing, walk and mark: rows made at one count hold at the same count.
    quint64 m_changes = 0;
    struct Prepared
    {
        quint64 changes = 0;
        QString guid;
        QString channelName;
        QString keyword;
        QList<HeaderRow> rows;
    };
    std::optional<Prepared> m_prepared;
};
