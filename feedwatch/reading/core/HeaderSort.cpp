#include "HeaderSort.h"

#include "HeaderRows.h"

#include <algorithm>

namespace {

constexpr int kDescendingImage = 5;
constexpr int kAscendingImage = 6;

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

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

void sortHeaderRows(QList<HeaderRow>& rows, SortOrder order, const QCollator& collator)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const HeaderRow& a, const HeaderRow& b) {
        return compareHeaderRows(a, b, order.column, order.descending, collator) < 0;
    });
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
