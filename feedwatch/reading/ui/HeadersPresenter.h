#pragma once

#include "HeaderListModel.h"
#include "HeaderRows.h"
#include "HeaderSort.h"
#include "HeaderSource.h"
#include "TfmFindFrm.h"

#include <QCollator>
#include <QObject>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeView;

// The headers list lvHeaders with its filter bar: lists the rows of the source on view, filters by
// keyword, sorts by column, finds a row's item node and changes marks through the source. Rows are
// addressed by their position in the list, top to bottom.
class HeadersPresenter : public QObject
{
    Q_OBJECT
public:
    HeadersPresenter(QTreeView* lvHeaders, QLineEdit* edKeyWord, QPushButton* btFilter, QObject* parent = nullptr);

    // A channel's rows, sorted by the sort column. Rows sortedBy the order in force are listed as
    // they come (see sortForList()).
    void listRows(QList<HeaderRow> rows, std::optional<SortOrder> sortedBy = std::nullopt);
    // Channel rows in document order sorted as listRows() sorts them, ahead of listing them;
    // between as sortHeaderRows() runs it.
    SortOrder sortForList(QList<HeaderRow>& rows, const std::function<void()>& between = {}) const;
    // Archive rows: listed in the order given, not sorted.
    void showRows(const QList<HeaderRow>& rows);
    // The same, count rows fetched a page at a time as they are needed.
    void showFetchedRows(int count, HeaderListModel::Fetch fetch);
    // Where item nodes and marks of the rows go; null while the list shows nothing.
    void setSource(HeaderSource* source) { m_source = source; }
    HeaderSource* source() const { return m_source; }

    QTreeView* list() const { return m_list; }
    HeaderListModel* model() const { return m_model; }
    QString keyword() const;

    int rowCount() const;
    const HeaderRow& row(int position) const;
    int unreadRowCount() const;
    // Every row, top to bottom (a copy: fetches what was not fetched yet).
    QList<HeaderRow> rows() const;
    // The selected rows' positions, ascending.
    QList<int> selectedPositions() const;
    int selectedCount() const;
    bool isSelected(int position) const;
    // The first selected row in list order; null when none is. Valid until the list changes.
    const HeaderRow* firstSelected() const;
    // The row with the focus mark, -1 when none has it.
    int currentPosition() const;
    // Makes the row current and the only one selected, and scrolls to it.
    void select(int position);
    void scrollTo(int position);
    xmlNode* GetItemNode(const HeaderRow* row) const;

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
    // Takes the rows out of the list, without a selection change signalled on the way: nothing is
    // shown or run for a row that is going. The focus mark moves to the next row kept.
    void removeRows(const QList<int>& positions);

    // Selects the rows whose field (TfmFindFrm's choice) holds the text, without regard to case,
    // and scrolls to the first.
    void selectMatching(TfmFindFrm::Field field, const QString& text);

signals:
    // The user or the program changed which rows are selected.
    void selectionChanged();

private:
    void applySortImages();

    QTreeView* m_list;
    HeaderListModel* m_model;
    QLineEdit* m_keyword;
    QPushButton* m_filterButton;
    HeaderSource* m_source = nullptr;
    QCollator m_collator;
    int m_sortColumn = 0;
    bool m_descending = false;
    bool m_sortShown = true; // false while the rows stand in their source's order
    bool m_filterOn = false;
    bool m_quiet = false; // the program reorders or removes rows: no selection change to report
};
