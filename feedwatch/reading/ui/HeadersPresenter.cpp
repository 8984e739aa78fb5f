#include "HeadersPresenter.h"

#include "HeaderSort.h"
#include "ImageList.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

HeaderItem::HeaderItem(HeaderRow row)
    : m_row(std::move(row))
{
}

QVariant HeaderItem::data(int column, int role) const
{
    // The row is the only copy of the texts: a list of 100,000 archive rows stores nothing twice.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_row.text(column);
    // The read mark is a picture; a screen reader hears it with the title.
    if (role == Qt::AccessibleTextRole && column == 0)
        return m_row.text(0) + (m_row.unread ? QStringLiteral(", nieprzeczytana") : QStringLiteral(", przeczytana"));
    const QVariant set = QTreeWidgetItem::data(column, role); // a picture put on the row by hand
    if (role == Qt::DecorationRole && column == 0 && !set.isValid())
        return images::icon(m_row.icon());
    return set;
}

void HeaderItem::setUnread(bool unread)
{
    m_row.unread = unread;
    emitDataChanged();
}

HeadersPresenter::HeadersPresenter(QTreeWidget* lvHeaders, QLineEdit* edKeyWord, QPushButton* btFilter, QObject* parent)
    : QObject(parent)
    , m_list(lvHeaders)
    , m_keyword(edKeyWord)
    , m_filterButton(btFilter)
{
    m_collator = headerCollator();
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &HeadersPresenter::lvHeadersColumnClick);
    applySortImages();
}

QString HeadersPresenter::keyword() const
{
    return m_keyword->text();
}

QList<HeaderItem*> HeadersPresenter::rows() const
{
    QList<HeaderItem*> result;
    result.reserve(m_list->topLevelItemCount());
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        result.append(static_cast<HeaderItem*>(m_list->topLevelItem(i)));
    return result;
}

HeaderItem* HeadersPresenter::firstSelected() const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            return static_cast<HeaderItem*>(m_list->topLevelItem(i));
    }
    return nullptr;
}

int HeadersPresenter::selectedCount() const
{
    return static_cast<int>(m_list->selectedItems().size());
}

xmlNode* HeadersPresenter::GetItemNode(const HeaderItem* row) const
{
    return row && m_source ? m_source->itemNode(row->row()) : nullptr;
}

void HeadersPresenter::showRows(const QList<HeaderRow>& rows)
{
    m_list->clear();
    addRows(rows);
    // Rows in their source's own order (the archive's): no column's arrow may claim otherwise.
    m_sortShown = false;
    applySortImages();
}

void HeadersPresenter::addRows(QList<HeaderRow> rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (HeaderRow& row : rows)
        items.append(new HeaderItem(std::move(row)));
    m_list->addTopLevelItems(items);
}

void HeadersPresenter::clear()
{
    m_list->clear();
}

void HeadersPresenter::removeRows(const QList<HeaderItem*>& going)
{
    if (going.isEmpty())
        return;
    const QSet<const QTreeWidgetItem*> gone(going.cbegin(), going.cend());
    QTreeWidgetItem* current = m_list->currentItem();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const QSignalBlocker blocker(m_list);
    // All rows out at once: one by one, each removal would shift the rest of the list and
    // move the selection.
    QList<QTreeWidgetItem*> all = m_list->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> kept;
    kept.reserve(all.size());
    QTreeWidgetItem* next = nullptr; // the row after the current one, when that one goes
    bool afterCurrent = false;
    for (QTreeWidgetItem* item : all) {
        if (gone.contains(item)) {
            afterCurrent = afterCurrent || item == current;
            continue;
        }
        if (afterCurrent && !next)
            next = item;
        kept.append(item);
    }
    m_list->addTopLevelItems(kept);
    qDeleteAll(going);
    if (QTreeWidgetItem* focus = current && !gone.contains(current) ? current : next)
        m_list->setCurrentItem(focus, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) {
        if (!gone.contains(item))
            item->setSelected(true);
    }
}

void HeadersPresenter::listRows(QList<HeaderRow> rows)
{
    // Sorted before they become items: the list takes each row once.
    std::stable_sort(rows.begin(), rows.end(), [this](const HeaderRow& a, const HeaderRow& b) {
        return compareHeaderRows(a, b, m_sortColumn, m_descending, m_collator) < 0;
    });
    m_list->clear();
    addRows(std::move(rows));
    m_sortShown = true;
    applySortImages();
}

void HeadersPresenter::selectMatching(TfmFindFrm::Field field, const QString& text)
{
    m_list->clearSelection();
    QTreeWidgetItem* first = nullptr;
    for (HeaderItem* row : rows()) {
        QString value;
        switch (field) {
        case TfmFindFrm::Field::Title:
            value = row->row().title;
            break;
        case TfmFindFrm::Field::Author:
            value = row->row().author;
            break;
        case TfmFindFrm::Field::Description:
            if (xmlNode* item = GetItemNode(row))
                value = xml::textContent(xml::childElement(item, "description"));
            break;
        }
        if (value.contains(text, Qt::CaseInsensitive)) {
            row->setSelected(true);
            if (!first)
                first = row;
        }
    }
    if (first)
        m_list->scrollToItem(first);
}

void HeadersPresenter::setSort(int column, bool descending)
{
    m_sortColumn = column;
    m_descending = descending;
    applySortImages();
}

void HeadersPresenter::lvHeadersColumnClick(int column)
{
    const SortOrder next = nextSort({m_sortColumn, m_descending}, column);
    m_sortShown = true;
    setSort(next.column, next.descending);
    sortRows();
}

void HeadersPresenter::sortRows()
{
    // Taking the rows out drops their selection: the same rows are selected again afterwards, so
    // to the rest of the window the selection never changed.
    QTreeWidgetItem* current = m_list->currentItem();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const QSignalBlocker blocker(m_list);
    // All rows out at once: one by one, each would shift the rest of a ten-thousand-row list.
    QList<QTreeWidgetItem*> ordered = m_list->invisibleRootItem()->takeChildren();
    std::stable_sort(ordered.begin(), ordered.end(), [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return compareHeaderRows(static_cast<const HeaderItem*>(a)->row(), static_cast<const HeaderItem*>(b)->row(),
                                 m_sortColumn, m_descending, m_collator) < 0;
    });
    m_list->addTopLevelItems(ordered);
    if (current)
        m_list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    if (QTreeWidgetItem* shown = current && current->isSelected() ? current : selected.value(0))
        m_list->scrollToItem(shown);
}

void HeadersPresenter::applySortImages()
{
    QTreeWidgetItem* header = m_list->headerItem();
    for (int column = 0; column < header->columnCount(); ++column)
        header->setIcon(column, m_sortShown ? images::icon(sortHeaderImage(column, {m_sortColumn, m_descending}))
                                            : QIcon());
}

void HeadersPresenter::btFilterClick()
{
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
    const QList<HeaderItem*> all = rows();
    const int total = selectedCount();
    int done = 0;
    int changed = 0;
    for (HeaderItem* row : all) {
        if (progress)
            progress(++done, total);
        if (!row->isSelected() || row->row().unread != read)
            continue;
        // A row that fails keeps its mark; the rest go on.
        if (!m_source || !m_source->setUnread(row->row(), !read))
            continue;
        row->setUnread(!read);
        ++changed;
    }
    return changed;
}
