#pragma once

#include "ArchiveBranch.h"
#include "ChannelDocument.h"
#include "HeaderRows.h"
#include "TfmFindFrm.h"

#include <QCollator>
#include <QObject>
#include <QTreeWidgetItem>

#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// A row of lvHeaders with the header row it shows.
class HeaderItem : public QTreeWidgetItem
{
public:
    explicit HeaderItem(const HeaderRow& row);
    const HeaderRow& row() const { return m_row; }
    void setUnread(bool unread);
    QVariant data(int column, int role) const override;

private:
    HeaderRow m_row;
};

// The headers list lvHeaders with its filter bar: fills rows from the channel document on view
// (xmlDocument), filters by keyword, sorts by column, finds a row's item node and changes marks.
class HeadersPresenter : public QObject
{
    Q_OBJECT
public:
    HeadersPresenter(QTreeWidget* lvHeaders, QLineEdit* edKeyWord, QPushButton* btFilter, QObject* parent = nullptr);

    enum class Fill { Listed, NoStore, BadFormat };

    // FillHeaderList: from storePath (fromMemory false) or from the document in memory.
    // tempPath is the download working copy of the same name, removed first unless keepTemp.
    Fill FillHeaderList(const QString& storePath, const QString& tempPath, const QString& chGuid,
                        const QString& channelName, bool fromMemory, bool keepTemp = false);

    // Archive rows: listed in the order given, not sorted; their item nodes and marks go through
    // the archive while it is in archive mode.
    void showRows(const QList<HeaderRow>& rows);
    void setArchiveBranch(ArchiveBranch* archive) { m_archive = archive; }
    bool isArchiveMode() const { return m_archive && m_archive->isArchiveMode(); }

    ChannelDocument& document() { return m_doc; }
    QTreeWidget* list() const { return m_list; }
    QString keyword() const;
    QList<HeaderItem*> rows() const;
    HeaderItem* firstSelected() const; // in list order
    int selectedCount() const;
    xmlNode* GetItemNode(const HeaderItem* row) const;

    // Saves the document on view to its own file (read marks made in memory reach the disk).
    bool saveDocument();
    // The same, but only when marks changed since the document was opened or saved: a big
    // store is not written again for nothing.
    bool saveChangedDocument();

    int sortColumn() const { return m_sortColumn; }
    bool sortDescending() const { return m_descending; }
    void setSort(int column, bool descending);
    void lvHeadersColumnClick(int column);
    void sortRows();

    bool filterOn() const { return m_filterOn; }
    // Flips the filter; the caller lists the selected channel again from memory.
    void btFilterClick();

    // Marks the selected rows read (or unread) in the document and on screen; progress gets
    // (done, total) after each row.
    int markSelected(bool read, const std::function<void(int done, int total)>& progress = {});

    void clear();
    // Takes the rows out of the list in one pass and deletes them, without a selection change
    // signalled on the way: nothing is shown or run for a row that is going.
    void removeRows(const QList<HeaderItem*>& going);

    // Selects the rows whose field (TfmFindFrm's choice) holds the text, without regard to case,
    // and scrolls to the first.
    void selectMatching(TfmFindFrm::Field field, const QString& text);

private:
    void addRows(const QList<HeaderRow>& rows);
    void applySortImages();

    QTreeWidget* m_list;
    QLineEdit* m_keyword;
    QPushButton* m_filterButton;
    ChannelDocument m_doc;
    ArchiveBranch* m_archive = nullptr;
    QCollator m_collator;
    int m_sortColumn = 0;
    bool m_descending = false;
    bool m_filterOn = false;
    bool m_unsaved = false; // marks changed in the document since it was opened or saved
};
