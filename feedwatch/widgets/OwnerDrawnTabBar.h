#pragma once

#include <QTabBar>

// The left page control's tabs: every tab painted alike on the window colour, with its image
// from the image list (tab index + 7) and its caption on one line.
class OwnerDrawnTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit OwnerDrawnTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};
