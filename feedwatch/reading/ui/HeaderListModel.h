#pragma once

#include "HeaderRows.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

// The rows of the headers list. The three columns of the design are shown, and a narrow fourth
// with a paper clip on the rows whose item comes with a file; a row's hidden fields (ID, GUID,
// chGUID, sVersion, CHName) stay in its HeaderRow, so screen readers hear only what is on screen.
// Rows may be handed over whole, or as keys whose rows are fetched a page at a time when first
// asked for: a list of 100,000 archive records then costs what is on screen.
class HeaderListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ShownColumns = 4;
    // Title, date and author: the columns the list sorts by (the HeaderRow columns 0-2).
    static constexpr int SortableColumns = 3;
    static constexpr int EnclosureColumn = 3;
    static QString enclosureText() { return QStringLiteral("Załącznik"); }
    // The rows of the keys given, in their order.
    using Fetch = std::function<QList<HeaderRow>(const QList<int>& keys)>;

    explicit HeaderListModel(QObject* parent = nullptr);
    ~HeaderListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setRows(QList<HeaderRow> rows);
    // Rows 0..count-1 stand for keys 0..count-1, fetched when first needed.
    void setFetchedRows(int count, Fetch fetch);
    void clear();

    // The row at the position; fetched (with its page) if it was not yet. Valid until the list
    // changes.
    const HeaderRow& row(int position) const;
    // One change reported for all the rows: marking ten thousand rows is one repaint.
    void setUnread(const QList<int>& positions, bool unread);
    // Takes the rows out, a block at a time, so the view keeps its current and selected rows.
    void removePositions(QList<int> positions);
    // Puts the row at order[i] in place i; the selection and current row follow their rows.
    void reorder(const std::vector<int>& order);
    // The header's pictures of the sortable columns (the sort arrow); a null icon for none.
    void setHeaderIcons(const QList<QIcon>& icons);

private:
    void fetchPage(int position) const;

    mutable std::vector<std::unique_ptr<HeaderRow>> m_rows; // null until fetched
    std::vector<int> m_keys;                                // what Fetch is asked for, per row
    Fetch m_fetch;
    QList<QIcon> m_headerIcons;
};
