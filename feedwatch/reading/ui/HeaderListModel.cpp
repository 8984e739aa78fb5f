/*
 * Serves header rows to a view from a vector of pointers, where a null pointer is a row not
 * fetched yet. setRows() fills every slot at once, while setFetchedRows() sets only the count and
 * gives each slot a key. Reads go through row(), which has fetchPage() load the surrounding page
 * when it meets a null slot. Removing and reordering move keys together with slots, so an
 * unfetched row still loads its own content afterwards. Changes are announced to attached views
 * through the usual model signals.
 */
#include "HeaderListModel.h"

#include "ImageList.h"
#include "ReleaseLater.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

constexpr int kPage = 256;               // rows fetched together: a screenful and then some
constexpr size_t kRowsFreedLater = 1024; // fewer free in well under a millisecond

} // namespace

HeaderListModel::HeaderListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_headerIcons(SortableColumns)
{
}

HeaderListModel::~HeaderListModel() = default;

int HeaderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HeaderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ShownColumns;
}

QVariant HeaderListModel::data(const QModelIndex& index, int role) const
{
    // Past this check the row and column are within range, which row() relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == EnclosureColumn)
            return QString();
        return column == 0 ? row(index.row()).shownTitle() : row(index.row()).text(column);
    case Qt::DecorationRole:
        if (column == EnclosureColumn)
            return row(index.row()).enclosure ? QVariant(images::icon(images::Enclosure)) : QVariant();
        return column == 0 ? QVariant(images::icon(row(index.row()).icon())) : QVariant();
    case Qt::ToolTipRole:
        return column == EnclosureColumn && row(index.row()).enclosure ? QVariant(enclosureText()) : QVariant();
    case Qt::AccessibleTextRole: {
        // The read mark and the paper clip are pictures; a screen reader hears them with the title.
        const HeaderRow& shown = row(index.row());
        if (column == EnclosureColumn)
            return shown.enclosure ? enclosureText() : QString();
        if (column != 0)
            return QVariant();
        return shown.shownTitle() +
               (shown.unread ? QStringLiteral(", nieprzeczytana") : QStringLiteral(", przeczytana")) +
               (shown.enclosure ? QStringLiteral(", załącznik") : QString());
    }
    default:
        return QVariant();
    }
}

QVariant HeaderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ShownColumns)
        return QVariant();
    static const QString captions[] = {QStringLiteral("Tytuł:"), QStringLiteral("Data publikacji:"),
                                       QStringLiteral("Autor:"), QString()};
    if (section == EnclosureColumn) {
        // A picture for a caption: the column stays as narrow as its clip.
        if (role == Qt::DecorationRole)
            return images::icon(images::Enclosure);
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return enclosureText();
    }
    if (role == Qt::DisplayRole)
        return captions[section];
    // m_headerIcons has only SortableColumns entries, so the section is compared before at() is
    // called.
    if (role == Qt::DecorationRole && section < SortableColumns && !m_headerIcons.at(section).isNull())
        return m_headerIcons.at(section);
    return QVariant();
}

Qt::ItemFlags HeaderListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void HeaderListModel::setRows(QList<HeaderRow> rows)
{
    beginResetModel();
    // Dropping the fetcher and keys marks the list as fully loaded: an empty m_keys tells
    // removePositions() and reorder() that there are no keys to keep in step.
    m_fetch = nullptr;
    m_keys.clear();
    // A list of 1024 rows or more is handed to releaseLater(); one of 1023 is destroyed by the
    // clear() below. The exchange leaves m_rows empty either way.
    if (m_rows.size() >= kRowsFreedLater)
        releaseLater(this, std::exchange(m_rows, {}));
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (HeaderRow& one : rows)
        m_rows.push_back(std::make_unique<HeaderRow>(std::move(one)));
    endResetModel();
}

void HeaderListModel::setFetchedRows(int count, Fetch fetch)
{
    beginResetModel();
    m_fetch = std::move(fetch);
    // Clearing first matters: resize() alone would keep old rows in the leading slots, and they
    // would pass for fetched ones.
    m_rows.clear();
    m_rows.resize(static_cast<size_t>(std::max(count, 0)));
    m_keys.resize(m_rows.size());
    // Each key is the row's position in the fetcher's own numbering. With three rows the keys are
    // 0, 1, 2; after position 1 is removed they are 0, 2, so position 1 asks for key 2.
    std::iota(m_keys.begin(), m_keys.end(), 0);
    endResetModel();
}

void HeaderListModel::clear()
{
    setRows({});
}

void HeaderListModel::fetchPage(int position) const
{
    // Rows already fetched stay: they may carry a read mark changed on screen.
    const int first = position - position % kPage;
    // Pages start at multiples of 256 and the last may be short: in a list of 600 rows, position
    // 300 loads 256 to 511 and position 520 loads 512 to 599.
    const int last = std::min(first + kPage, static_cast<int>(m_rows.size()));
    QList<int> positions;
    QList<int> keys;
    for (int i = first; i < last; ++i) {
        if (!m_rows[static_cast<size_t>(i)]) {
            positions.append(i);
            keys.append(m_keys[static_cast<size_t>(i)]);
        }
    }
    // Answers are matched to keys by order, so the fetcher must return rows in the order of the
    // keys it was given.
    QList<HeaderRow> fetched = m_fetch ? m_fetch(keys) : QList<HeaderRow>();
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // When the answer is too short, the remaining slots get an empty row. row() can then
        // always dereference its slot, and the same key is not asked for again.
        m_rows[static_cast<size_t>(positions[i])] =
            std::make_unique<HeaderRow>(i < fetched.size() ? std::move(fetched[i]) : HeaderRow());
    }
}

// Each row has its own heap object, so the reference survives reorder() and later fetches, but not
// the row's removal or a new list. The position must be in range; the assertion checks that in
// debug builds only.
const HeaderRow& HeaderListModel::row(int position) const
{
    Q_ASSERT(position >= 0 && position < static_cast<int>(m_rows.size()));
    if (!m_rows[static_cast<size_t>(position)])
        fetchPage(position);
    return *m_rows[static_cast<size_t>(position)];
}

void HeaderListModel::setUnread(const QList<int>& positions, bool unread)
{
    if (positions.isEmpty())
        return;
    int top = rowCount();
    int bottom = -1;
    for (int position : positions) {
        // Called for its side effect: an unfetched slot is null and has to be loaded before its
        // mark can be set.
        row(position);
        m_rows[static_cast<size_t>(position)]->unread = unread;
        top = std::min(top, position);
        bottom = std::max(bottom, position);
    }
    // One signal covers the span from lowest to highest position: marking 2 and 40 announces rows
    // 2 to 40.
    emit dataChanged(index(top, 0), index(bottom, ShownColumns - 1));
}

void HeaderListModel::removePositions(QList<int> positions)
{
    std::sort(positions.begin(), positions.end());
    // Duplicates must go, since a repeated position would break a run and remove a second,
    // unrelated row. For example 5, 2, 3, 3 becomes 2, 3, 5, removed as row 5 and then rows 2 to
    // 3.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // From the bottom up, a run of neighbours at a time: the positions above stay as they were.
    for (qsizetype end = positions.size(); end > 0;) {
        qsizetype begin = end - 1;
        while (begin > 0 && positions[begin - 1] == positions[begin] - 1)
            --begin;
        const int first = positions[begin];
        const int last = positions[end - 1];
        if (first >= 0 && last < rowCount()) {
            beginRemoveRows(QModelIndex(), first, last);
            // The model signal takes an inclusive last row while erase() takes an exclusive end,
            // hence the + 1.
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            if (!m_keys.empty())
                m_keys.erase(m_keys.begin() + first, m_keys.begin() + last + 1);
            endRemoveRows();
        }
        end = begin;
    }
}

// order[i] is the old position of the row that moves to i. It must name every position exactly
// once, because each pointer is moved out of its old slot.
void HeaderListModel::reorder(const std::vector<int>& order)
{
    Q_ASSERT(order.size() == m_rows.size());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(order.size());
    std::vector<std::unique_ptr<HeaderRow>> rows(order.size());
    std::vector<int> keys(m_keys.empty() ? 0 : order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const auto from = static_cast<size_t>(order[i]);
        // The inverse mapping, from old position to new: order 2, 0, 1 gives newPosition 1, 2, 0.
        newPosition[from] = static_cast<int>(i);
        rows[i] = std::move(m_rows[from]);
        if (!keys.empty())
            keys[i] = m_keys[from];
    }
    m_rows = std::move(rows);
    m_keys = std::move(keys);
    // Selections and the current row are held as persistent indexes; remapping them before
    // layoutChanged keeps them on the same items rather than the same positions.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(newPosition[static_cast<size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void HeaderListModel::setHeaderIcons(const QList<QIcon>& icons)
{
    // value() yields a null icon past the end of a short list, and headerData() shows none for it.
    for (int column = 0; column < SortableColumns; ++column)
        m_headerIcons[column] = icons.value(column);
    emit headerDataChanged(Qt::Horizontal, 0, SortableColumns - 1);
}
