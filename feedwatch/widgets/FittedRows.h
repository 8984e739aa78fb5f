#pragma once

#include <QObject>

class QTableView;

// Keeps each row of a table as tall as its wrapped text, as QHeaderView::ResizeToContents does,
// at the cost of the rows that changed: that mode measures every row again for each row added,
// and a report of a few hundred lines grown a line at a time spent its run laying text out. All
// rows are measured again only when the width they wrap in, the model or the font changes.
class FittedRows : public QObject
{
public:
    // Watches view, which owns it; the view's model is set already.
    explicit FittedRows(QTableView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit(int first, int last);
    void fitAllLater();

    QTableView* m_view;
    bool m_allDue = false;
};
