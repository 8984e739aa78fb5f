#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>

#include <functional>
#include <vector>

struct HeaderRow;

struct SortOrder
{
    int column = 0; // 0 the caption, 1-7 the sub-items; read from the settings file, so maybe outside
    bool descending = false;

    bool operator==(const SortOrder&) const = default;
};

// Text comparison as the list sorts: Polish rules whatever the system's locale (the program
// speaks Polish), ignoring case.
QCollator headerCollator();
// The same by another locale's rules.
QCollator headerCollator(const QLocale& locale);

// -1, 0 or 1: the two rows' texts in the column (the ID too is compared as text), negated when
// descending. A column outside 0-7 holds no text, so every pair compares equal.
int compareHeaderRows(const HeaderRow& a, const HeaderRow& b, int column, bool descending, const QCollator& collator);
// Stable, so rows that compare equal keep the order they were added in. between, when given,
// runs every few hundred rows while the texts are turned into sort keys (it may let the window run).
void sortHeaderRows(QList<HeaderRow>& rows, SortOrder order, const QCollator& collator,
                    const std::function<void()>& between = {});
// The same order as positions: element i is the position in rows of the row that goes i-th. Each
// text is turned into the collator's sort key once, so a sort of ten thousand rows does not run
// the collator a hundred thousand times.
std::vector<int> sortedHeaderPositions(int count, const std::function<const HeaderRow&(int)>& row, SortOrder order,
                                       const QCollator& collator, const std::function<void()>& between = {});

// A click on the sort column reverses the order; a click on another column sorts by it in the
// direction already in force.
SortOrder nextSort(SortOrder current, int clickedColumn);
// The header image of a column: 5 on the sort column when descending, 6 when ascending, else -1.
int sortHeaderImage(int column, SortOrder order);
