#include "HeaderSort.h"

#include "HeaderRows.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kDescendingImage = 5;
constexpr int kAscendingImage = 6;

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

QCollator headerCollator()
{
    return headerCollator(QLocale(QLocale::Polish, QLocale::Poland));
}

QCollator headerCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

int compareHeaderRows(const HeaderRow& a, const HeaderRow& b, int column, bool descending, const QCollator& collator)
{
    if (column < 0 || column >= HeaderRow::ColumnCount)
        return 0;
    const int result = sign(collator.compare(a.text(column), b.text(column)));
    return descending ? -result : result;
}

void sortHeaderRows(QList<HeaderRow>& rows, SortOrder order, const QCollator& collator,
                    const std::function<void()>& between)
{
    const std::vector<int> positions = sortedHeaderPositions(
        static_cast<int>(rows.size()), [&rows](int i) -> const HeaderRow& { return rows.at(i); }, order, collator,
        between);
    QList<HeaderRow> sorted;
    sorted.reserve(rows.size());
    // Gathered in runs too: the rows lie all over the heap, and ten thousand take milliseconds.
    for (size_t i = 0; i < positions.size(); ++i) {
        if (between && i % 1024 == 1023)
            between();
        sorted.append(std::move(rows[positions[i]]));
    }
    rows = std::move(sorted);
}

std::vector<int> sortedHeaderPositions(int count, const std::function<const HeaderRow&(int)>& row, SortOrder order,
                                       const QCollator& collator, const std::function<void()>& between)
{
    std::vector<int> positions(static_cast<size_t>(std::max(count, 0)));
    std::iota(positions.begin(), positions.end(), 0);
    if (order.column < 0 || order.column >= HeaderRow::ColumnCount)
        return positions; // no text in the column: every pair compares equal
    std::vector<QCollatorSortKey> keys;
    keys.reserve(positions.size());
    // Folded first: a collator of the C locale makes its keys without regard to its case setting.
    const bool fold = collator.caseSensitivity() == Qt::CaseInsensitive;
    for (int i = 0; i < count; ++i) {
        if (between && i % 256 == 255)
            between();
        const QString text = row(i).text(order.column);
        keys.push_back(collator.sortKey(fold ? text.toCaseFolded() : text));
    }
    const auto less = [&keys, &order](int a, int b) {
        const int result = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        return order.descending ? result > 0 : result < 0;
    };
    if (!between) {
        std::stable_sort(positions.begin(), positions.end(), less);
        return positions;
    }
    // Runs sorted one by one and merged pass by pass, the window running in between: a stable
    // sort has one result, so it is the one a single sort gives.
    constexpr size_t Run = 1024;
    const size_t n = positions.size();
    const auto at = [&positions](size_t i) { return positions.begin() + static_cast<std::ptrdiff_t>(i); };
    for (size_t from = 0; from < n; from += Run) {
        between();
        std::stable_sort(at(from), at(std::min(from + Run, n)), less);
    }
    for (size_t width = Run; width < n; width *= 2) {
        for (size_t from = 0; from + width < n; from += 2 * width) {
            between();
            std::inplace_merge(at(from), at(from + width), at(std::min(from + 2 * width, n)), less);
        }
    }
    return positions;
}

SortOrder nextSort(SortOrder current, int clickedColumn)
{
    if (clickedColumn == current.column)
        return {current.column, !current.descending};
    return {clickedColumn, current.descending};
}

int sortHeaderImage(int column, SortOrder order)
{
    if (column != order.column || column < 0 || column >= HeaderRow::ColumnCount)
        return -1;
    return order.descending ? kDescendingImage : kAscendingImage;
}
