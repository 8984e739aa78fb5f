#pragma once

#include "HeaderRows.h"
#include "HeaderSource.h"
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
    explicit HeaderItem(HeaderRow row);
    const HeaderRow& row() const { return m_row; }
    void setUnread(bool unread);
    QVariant data(int column, int role) const override;

private:
    HeaderRow m_row;
};

// The headers list lvHeaders with its filter bar: lists the rows of the source on view, filters by
// keyword, sorts by column, finds a row's item node and changes marks through the source.
class HeadersPresenter : public QObject
{
    Q_OBJECT
public:
    HeadersPresenter(QTreeWidget* lvHeaders, QLineEdit* edKeyWord, QPushButton* btFilter, QObject* parent = nullptr);

    // A channel's rows, sorted by the sort column.
    void listRows(QList<HeaderRow> rows);
    // Archive rows: listed in the order given, not sorted.
    void showRows(const QList<HeaderRow>& rows);
    // Where item nodes and marks of the rows go; null while the list shows nothing.
    void setSource(HeaderSource* source) { m_source = source; }
    HeaderSource* source() const { return m_source; }

    QTreeWidget* list() const { return m_list; }
    QString keyword() const;
    QList<HeaderItem*> rows() const;
    HeaderItem* firstSelected() const; // in list order
    int selectedCount() const;
    xmlNode* GetItemNode(const HeaderItem* row) const;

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
    void addRows(QList<HeaderRow> rows);
    void applySortImages();

    QTreeWidget* m_list;
    QLineEdit* m_keyword;
    QPushButton* m_filterButton;
    HeaderSource* m_source = nullptr;
    QCollator m_collator;
    int m_sortColumn = 0;
    bool m_descending = false;
    bool m_sortShown = true; // false while the rows stand in their source's order
    bool m_filterOn = false;
};
