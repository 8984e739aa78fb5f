/*
 * Builds the archive page of the left panel entirely in its constructor: a text button in a narrow
 * bar, and below it a flat channel list that takes the remaining height. The class does nothing on
 * a click or selection itself; its owner reaches both widgets through the accessors.
 */
#include "ArchiveTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

ArchiveTab::ArchiveTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsArchive"));
    TntSpeedButton1 = new QToolButton;
    TntSpeedButton1->setObjectName(QStringLiteral("TntSpeedButton1"));
    TntSpeedButton1->setText(QStringLiteral("&Pokaż wszystkie nagłówki z archiwum"));
    TntSpeedButton1->setToolTip(QStringLiteral("Pokazuje całą zawartość archiwum"));
    TntSpeedButton1->setAutoRaise(true);
    TntSpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TntSpeedButton1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    lvArchiveCategories = new QTreeWidget;
    lvArchiveCategories->setObjectName(QStringLiteral("lvArchiveCategories"));
    lvArchiveCategories->setAccessibleName(QStringLiteral("Kanały w archiwum"));
    lvArchiveCategories->setRootIsDecorated(false);
    // Lets the view measure one row and reuse that height, which holds only while rows keep the
    // same height.
    lvArchiveCategories->setUniformRowHeights(true);
    lvArchiveCategories->setSelectionMode(QAbstractItemView::SingleSelection);
    lvArchiveCategories->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvArchiveCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvArchiveCategories->setHeaderLabels({QStringLiteral("Nazwa kanału:"), QStringLiteral("cGUID")});
    // The GUID stays readable from the row's item although the user sees only the name.
    lvArchiveCategories->setColumnHidden(1, true);
    lvArchiveCategories->header()->setStretchLastSection(false);
    lvArchiveCategories->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvArchiveCategories->header()->setSectionsClickable(false);
    lvArchiveCategories->setIconSize(QSize(16, 16));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(TntSpeedButton1);
    // The layout installs itself on this page, so the widgets created without a parent become its
    // children and are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(lvArchiveCategories, 1);
}
