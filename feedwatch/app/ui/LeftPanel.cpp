/*
 * Puts the channel tree and the archive on two tabs and tells which list is on top. The hidden
 * label follows the tab through currentChanged; the one switch made with signals blocked updates
 * it by hand.
 */
#include "LeftPanel.h"

#include "ArchiveTab.h"
#include "ChannelsPage.h"
#include "PlainText.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTreeView>
#include <QTreeWidget>

LeftPanel::LeftPanel(ChannelTree& tree, const MainActions& actions, QWidget* parent)
    : OwnerDrawnTabWidget(parent)
{
    setObjectName(QStringLiteral("pcLeftPanel"));
    setAccessibleName(QStringLiteral("Kanały i archiwum"));
    setDocumentMode(true);
    m_channels = new ChannelsPage(tree, actions);
    addTab(m_channels, QStringLiteral("Kanały informacyjne"));
    m_archiveTab = new ArchiveTab;
    addTab(m_archiveTab, QStringLiteral("Archiwum"));
    lbName = plainLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->hide();
    // The first addTab chose a tab before the connection below existed, so the label is filled
    // once here.
    nameCurrentTab();
    connect(this, &QTabWidget::currentChanged, this, &LeftPanel::nameCurrentTab);
}

bool LeftPanel::showsArchive() const
{
    return currentWidget() == m_archiveTab;
}

QWidget* LeftPanel::currentList() const
{
    return showsArchive() ? static_cast<QWidget*>(m_archiveTab->channels()) : m_channels->view();
}

void LeftPanel::showArchiveQuietly()
{
    // Also keeps the label's own connection from firing, hence the direct call below.
    const QSignalBlocker quiet(this);
    setCurrentWidget(m_archiveTab);
    nameCurrentTab();
}

void LeftPanel::nameCurrentTab()
{
    lbName->setText(tabText(currentIndex()));
}
