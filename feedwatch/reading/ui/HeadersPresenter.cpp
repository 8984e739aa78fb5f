/*
 * Moves rows between a HeaderSource, HeaderListModel and the tree view. Rows enter through
 * listRows(), which puts them in the sort order in force, or through showRows() and
 * showFetchedRows(), which leave their order alone and hide the sort arrow. A header click picks
 * the next order and reorders the rows already listed. While m_quiet is set, selection changes
 * caused by reordering or removing rows are not reported. Read marks go to the source first and
 * reach the model only for the rows it accepted.
 */
#include "HeadersPresenter.h"

#include "HeaderSort.h"
#include "ImageList.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeView>

#include <algorithm>

HeadersPresenter::HeadersPresenter(QTreeView* lvHeaders, QLineEdit* edKeyWord, QPushButton* btFilter, QObject* parent)
    : QObject(parent)
    , m_list(lvHeaders)
    , m_model(new HeaderListModel(this))
    , m_keyword(edKeyWord)
    , m_filterButton(btFilter)
{
    m_collator = headerCollator();
    m_list->setModel(m_model);
    // setModel() gives the view a new selection model, so this connection has to come after it; a
    // model set later would leave it attached to the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_quiet)
            emit selectionChanged();
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &HeadersPresenter::lvHeadersColumnClick);
    applySortImages();
}

QString HeadersPresenter::keyword() const
{
    return m_keyword->text();
}

int HeadersPresenter::rowCount() const
{
    return m_model->rowCount();
}

// Reads every row, so on a list filled by showFetchedRows() this one call fetches all the pages.
int HeadersPresenter::unreadRowCount() const
{
    int unread = 0;
    for (int i = 0; i < rowCount(); ++i)
        unread += row(i).unread ? 1 : 0;
    return unread;
}

const HeaderRow& HeadersPresenter::row(int position) const
{
    return m_model->row(position);
}

QList<HeaderRow> HeadersPresenter::rows() const
{
    QList<HeaderRow> result;
    result.reserve(rowCount());
    for (int i = 0; i < rowCount(); ++i)
        result.append(row(i));
    return result;
}

QList<int> HeadersPresenter::selectedPositions() const
{
    const QItemSelection selection = m_list->selectionModel()->selection();
    QList<int> result;
    if (selection.size() == 1) { // Ctrl+A, or one row: no need to look for overlaps
        for (int i = selection.first().top(); i <= selection.first().bottom(); ++i)
            result.append(i);
        return result;
    }
    // Several ranges can overlap and come in no list order, so each position is ticked once and
    // then read off ascending: ranges 5-7 and 2-5 give 2, 3, 4, 5, 6, 7.
    std::vector<bool> marked(static_cast<size_t>(rowCount()));
    for (const QItemSelectionRange& range : selection) {
        for (int i = range.top(); i <= range.bottom(); ++i)
            marked[static_cast<size_t>(i)] = true;
    }
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i])
            result.append(static_cast<int>(i));
    }
    return result;
}

int HeadersPresenter::selectedCount() const
{
    const QItemSelection selection = m_list->selectionModel()->selection();
    if (selection.size() <= 1)
        return selection.isEmpty() ? 0 : selection.first().height();
    return static_cast<int>(selectedPositions().size());
}

bool HeadersPresenter::isSelected(int position) const
{
    return m_list->selectionModel()->isSelected(m_model->index(position, 0));
}

const HeaderRow* HeadersPresenter::firstSelected() const
{
    int first = -1;
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first < 0 ? nullptr : &row(first);
}

int HeadersPresenter::currentPosition() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void HeadersPresenter::select(int position)
{
    m_list->selectionModel()->setCurrentIndex(m_model->index(position, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(position);
}

void HeadersPresenter::scrollTo(int position)
{
    m_list->scrollTo(m_model->index(position, 0));
}

xmlNode* HeadersPresenter::GetItemNode(const HeaderRow* row) const
{
    return row && m_source ? m_source->itemNode(*row) : nullptr;
}

// The sort column and direction are kept though the arrow is hidden, so the next listRows() sorts
// by them again.
void HeadersPresenter::showRows(const QList<HeaderRow>& rows)
{
    m_model->setRows(rows);
    // Rows in their source's own order (the archive's): no column's arrow may claim otherwise.
    m_sortShown = false;
    applySortImages();
}

void HeadersPresenter::showFetchedRows(int count, HeaderListModel::Fetch fetch)
{
    m_model->setFetchedRows(count, std::move(fetch));
    m_sortShown = false;
    applySortImages();
}

void HeadersPresenter::clear()
{
    m_model->clear();
}

void HeadersPresenter::removeRows(const QList<int>& positions)
{
    if (positions.isEmpty())
        return;
    // In force until the function returns: the removal, the new focus and the restored selection
    // can each change what is selected.
    const QScopedValueRollback quiet(m_quiet, true);
    QList<int> going = positions;
    std::sort(going.begin(), going.end());
    const auto goes = [&going](int position) { return std::binary_search(going.cbegin(), going.cend(), position); };
    const int current = currentPosition();
    // The focus mark goes to the row after the current one when that one goes.
    int next = current;
    // With rows 0-5, current row 2 and rows 2 and 3 going, next becomes 4. It stays -1 when no row
    // below is kept, and then no row gets the focus mark.
    if (current >= 0 && goes(current)) {
        next = -1;
        for (int i = current + 1; i < rowCount() && next < 0; ++i) {
            if (!goes(i))
                next = i;
        }
    }
    // Persistent indexes follow their rows through the removal, where plain positions would go
    // stale: row 4 stands at 2 once rows 2 and 3 are gone.
    const QPersistentModelIndex focus =
        next >= 0 ? QPersistentModelIndex(m_model->index(next, 0)) : QPersistentModelIndex();
    QList<QPersistentModelIndex> kept;
    for (int position : selectedPositions()) {
        if (!goes(position))
            kept.append(m_model->index(position, 0));
    }
    m_model->removePositions(std::move(going));
    // The view moves the focus mark (and with it the selection) to a neighbour of its own
    // choosing: the rows selected before, less those that went, are what stays selected.
    QItemSelection selection;
    for (const QPersistentModelIndex& row : kept)
        selection.select(row, row.sibling(row.row(), HeaderListModel::ShownColumns - 1));
    m_list->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// An absent sortedBy never equals the order in force, so such rows are sorted from the order they
// came in. Rows sorted ahead by column 0 are sorted again if a click has since chosen column 1.
void HeadersPresenter::listRows(QList<HeaderRow> rows, std::optional<SortOrder> sortedBy)
{
    // Sorted before they are listed: the list takes each row once.
    if (sortedBy != SortOrder{m_sortColumn, m_descending}) {
        if (sortedBy) // a stable sort starts from document order, or equal rows would swap
            std::sort(rows.begin(), rows.end(), [](const HeaderRow& a, const HeaderRow& b) { return a.id < b.id; });
        sortForList(rows);
    }
    m_model->setRows(std::move(rows));
    m_sortShown = true;
    applySortImages();
}

// The order is copied before the sort and returned for the caller to hand to listRows() as
// sortedBy: if the sort column changes while between runs, the rows still follow a single order
// and listRows() sees the mismatch.
SortOrder HeadersPresenter::sortForList(QList<HeaderRow>& rows, const std::function<void()>& between) const
{
    const SortOrder order{m_sortColumn, m_descending};
    sortHeaderRows(rows, order, m_collator, between);
    return order;
}

void HeadersPresenter::selectMatching(TfmFindFrm::Field field, const QString& text)
{
    QItemSelection matching;
    int first = -1;
    for (int i = 0; i < rowCount(); ++i) {
        const HeaderRow& candidate = row(i);
        QString value;
        switch (field) {
        case TfmFindFrm::Field::Title:
            value = candidate.title;
            break;
        case TfmFindFrm::Field::Author:
            value = candidate.author;
            break;
        case TfmFindFrm::Field::Description:
            // The description is read from the item's node, so the source is asked for each row; a
            // node that cannot be read leaves value empty.
            if (xmlNode* item = GetItemNode(&candidate))
                value = xml::textContent(xml::childElement(item, "description"));
            break;
        }
        if (value.contains(text, Qt::CaseInsensitive)) {
            matching.select(m_model->index(i, 0), m_model->index(i, HeaderListModel::ShownColumns - 1));
            if (first < 0)
                first = i;
        }
    }
    m_list->selectionModel()->select(matching, QItemSelectionModel::ClearAndSelect);
    if (first >= 0)
        scrollTo(first);
}

// Only stores the order and redraws the arrow; the rows move when the caller runs sortRows() or
// lists them anew.
void HeadersPresenter::setSort(int column, bool descending)
{
    m_sortColumn = column;
    m_descending = descending;
    applySortImages();
}

void HeadersPresenter::lvHeadersColumnClick(int column)
{
    if (column >= HeaderListModel::SortableColumns)
        return; // the paper clip's column holds no text to sort by
    const SortOrder next = nextSort({m_sortColumn, m_descending}, column);
    // Set before setSort(), which draws the arrows: a click also sorts rows that stood in their
    // source's order, so an arrow is true again.
    m_sortShown = true;
    setSort(next.column, next.descending);
    sortRows();
}

void HeadersPresenter::sortRows()
{
    {
        // The selection and the focus mark follow their rows: to the rest of the window the
        // selection never changed.
        const QScopedValueRollback quiet(m_quiet, true);
        // The sort reads rows through row(), which fetches those not fetched yet. Its result lists
        // old positions in their new order: {2, 0, 1} puts the row at 2 first.
        m_model->reorder(sortedHeaderPositions(
            rowCount(), [this](int position) -> const HeaderRow& { return row(position); },
            {m_sortColumn, m_descending}, m_collator));
    }
    // Read after the reorder, so these are the new positions. The current row is brought into view
    // if it is selected, otherwise the topmost selected one.
    const int current = currentPosition();
    const HeaderRow* first = firstSelected();
    if (current >= 0 && isSelected(current))
        scrollTo(current);
    else if (first)
        scrollTo(selectedPositions().value(0));
}

void HeadersPresenter::applySortImages()
{
    QList<QIcon> icons;
    for (int column = 0; column < HeaderListModel::SortableColumns; ++column)
        icons.append(m_sortShown ? images::icon(sortHeaderImage(column, {m_sortColumn, m_descending})) : QIcon());
    m_model->setHeaderIcons(icons);
}

void HeadersPresenter::btFilterClick()
{
    // The keyword field is locked while the filter is on, so the user cannot change the text in
    // use; switching off empties it.
    m_filterOn = !m_filterOn;
    if (m_filterOn) {
        m_filterButton->setText(QStringLiteral("&Wyłącz filtr"));
        m_keyword->setEnabled(false);
    } else {
        m_filterButton->setText(QStringLiteral("&Filtruj"));
        m_keyword->clear();
        m_keyword->setEnabled(true);
    }
}

int HeadersPresenter::markSelected(bool read, const std::function<void(int done, int total)>& progress)
{
    const QList<int> selected = selectedPositions();
    const int total = static_cast<int>(selected.size());
    int done = 0;
    QList<int> changed;
    for (int position : selected) {
        if (progress)
            progress(++done, total);
        const HeaderRow& one = row(position);
        // unread equal to read means the mark has to change: with read true, an unread row goes
        // on, while a row already read is skipped and not counted.
        if (one.unread != read)
            continue;
        // A row that fails keeps its mark; the rest go on.
        if (!m_source || !m_source->setUnread(one, !read))
            continue;
        changed.append(position);
    }
    // The model is told once, after the loop, and only of rows the source accepted, so the list
    // shows no mark the source refused.
    m_model->setUnread(changed, !read);
    return static_cast<int>(changed.size());
}
