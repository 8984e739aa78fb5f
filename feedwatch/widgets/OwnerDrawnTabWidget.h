#pragma once

#include <QTabWidget>

// A page control whose tabs are drawn by OwnerDrawnTabBar.
class OwnerDrawnTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit OwnerDrawnTabWidget(QWidget* parent = nullptr);
};
