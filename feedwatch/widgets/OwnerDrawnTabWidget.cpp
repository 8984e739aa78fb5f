/*
 * Installs its own tab bar before any page is added, as QTabWidget requires.
 */
#include "OwnerDrawnTabWidget.h"

#include "OwnerDrawnTabBar.h"

OwnerDrawnTabWidget::OwnerDrawnTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    setTabBar(new OwnerDrawnTabBar(this));
}
