#pragma once

#include <QWidget>

class QToolButton;
class QTreeWidget;

// The "Archiwum" page of the left panel: the whole-archive button above the list of archived
// channels (name, and the hidden cGUID).
class ArchiveTab : public QWidget
{
    Q_OBJECT
public:
    explicit ArchiveTab(QWidget* parent = nullptr);

    QToolButton* showAllButton() const { return TntSpeedButton1; }
    QTreeWidget* channels() const { return lvArchiveCategories; }

private:
    QToolButton* TntSpeedButton1;
    QTreeWidget* lvArchiveCategories;
};
