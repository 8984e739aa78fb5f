#pragma once

#include <QColor>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>

class QLabel;
class QProgressBar;

// The drawn parts of the new-channel wizard.
namespace newchannel {

// The dialog's colour; the tabs and the status panel are filled with it too.
inline const QColor kDialogBackground(242, 243, 245);

// Tabs drawn alike on the dialog's colour: the tab's icon (0 a typed address, 1 a list) and its
// caption on one line; the current one joins the page below it.
class WizardTabBar : public QTabBar
{
public:
    explicit WizardTabBar(QWidget* parent);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString plainText(int index) const;

    QIcon m_icons[2];
};

// A page control with WizardTabBar tabs.
class WizardPages : public QTabWidget
{
public:
    explicit WizardPages(QWidget* parent = nullptr);
};

// Grid lines and hot tracking for the channel list.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace newchannel
