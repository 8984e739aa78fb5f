/*
 * Sets row heights by hand in answer to the model's signals. Top-level rows that are inserted or
 * changed are measured at once by fit(); resets, moves, layout, column, font and style changes
 * share one queued pass over the whole table. The signals are those of the model the view has at
 * construction.
 */
#include "FittedRows.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

FittedRows::FittedRows(QTableView* view)
    : QObject(view)
    , m_view(view)
{
    // Interactive leaves the heights fit() sets in place; in ResizeToContents mode the header
    // would work them out itself.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QAbstractItemModel* model = view->model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    fit(first, last);
            });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (!topLeft.parent().isValid())
                    fit(topLeft.row(), bottomRight.row());
            });
    connect(model, &QAbstractItemModel::modelReset, this, &FittedRows::fitAllLater);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FittedRows::fitAllLater);
    connect(model, &QAbstractItemModel::rowsMoved, this, &FittedRows::fitAllLater);
    // Wider or narrower columns wrap the text anew; a drag of the dialog's edge resizes them many
    // times before the next paint.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, &FittedRows::fitAllLater);
    view->installEventFilter(this);
    fit(0, model->rowCount() - 1);
}

bool FittedRows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitAllLater();
    // The view still has to handle the change itself, so the event is passed on.
    return false;
}

void FittedRows::fit(int first, int last)
{
    // The height QHeaderView::ResizeToContents gives a row.
    QHeaderView* rows = m_view->verticalHeader();
    const QAbstractItemView* view = m_view; // where sizeHintForRow is public
    for (int row = first; row <= last; ++row) {
        const int fitted = std::max(view->sizeHintForRow(row), rows->sectionSizeHint(row));
        rows->resizeSection(row, std::clamp(fitted, rows->minimumSectionSize(), rows->maximumSectionSize()));
    }
}

void FittedRows::fitAllLater()
{
    // A drag that resizes columns fifty times before the event loop turns queues one pass, not
    // fifty.
    if (m_allDue)
        return;
    m_allDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before measuring, so a change raised by the pass itself can queue the next
            // one.
            m_allDue = false;
            m_view->resizeRowsToContents();
        },
        Qt::QueuedConnection);
}
