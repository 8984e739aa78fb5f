/*
 * Lists the feeds a page announces and hands back the row picked. Callers go through choose(),
 * which runs the dialog modally and returns the row, or -1 when it is cancelled. Rows follow the
 * order of the given feeds, so the number is an index into that list. Two lists at file scope let
 * a test queue answers and read back what was offered; they outlive each dialog until
 * clearOffered() empties both.
 */
#include "FeedChoiceDialog.h"
#include "PlainText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// Taken from the front, one per choose() call: after setNextChoice(1) and setNextChoice(-1) the
// first call returns 1 and the second -1.
QList<int> nextChoices;
QList<QList<DiscoveredFeed>> offeredLists;
} // namespace

FeedChoiceDialog::FeedChoiceDialog(const QList<DiscoveredFeed>& feeds, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FeedChoiceDialog"));
    setWindowTitle(QStringLiteral("Wybierz kanał"));
    auto* layout = new QVBoxLayout(this);
    auto* label = plainLabel(QStringLiteral("Ta strona zapowiada kilka kanałów. Wybierz &kanał do subskrypcji:"));
    label->setWordWrap(true);
    layout->addWidget(label);

    lvFeeds = new QListWidget;
    lvFeeds->setObjectName(QStringLiteral("lvFeeds"));
    lvFeeds->setAccessibleName(QStringLiteral("Kanały zapowiedziane przez stronę"));
    for (const DiscoveredFeed& feed : feeds) {
        auto* item = new QListWidgetItem(rowText(feed), lvFeeds);
        item->setToolTip(plainToolTip(feed.url.toString()));
    }
    lvFeeds->setCurrentRow(0);
    // The & in the label's caption can move the focus to the list only through this link.
    label->setBuddy(lvFeeds);
    layout->addWidget(lvFeeds, 1);

    auto* buttons = new QDialogButtonBox;
    btOK = buttons->addButton(QStringLiteral("&Subskrybuj"), QDialogButtonBox::AcceptRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvFeeds, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // With no current row chosenRow() gives -1, the same as a cancel, so the button follows the
    // current row.
    connect(lvFeeds, &QListWidget::currentRowChanged, this, [this](int row) { btOK->setEnabled(row >= 0); });
    layout->addWidget(buttons);
    resize(480, 260);
}

int FeedChoiceDialog::chosenRow() const
{
    return lvFeeds->currentRow();
}

QString FeedChoiceDialog::rowText(const DiscoveredFeed& feed)
{
    const QString address = feed.url.toString();
    // An untitled feed shows its address alone, without a leading dash.
    return feed.title.isEmpty() ? address : feed.title + QStringLiteral(" — ") + address;
}

int FeedChoiceDialog::choose(const QList<DiscoveredFeed>& feeds, QWidget* parent)
{
    // Under a test, a dialog nobody answers would wait for ever: it counts as cancelled.
    if (!nextChoices.isEmpty() || QStandardPaths::isTestModeEnabled()) {
        offeredLists.append(feeds);
        return nextChoices.isEmpty() ? -1 : nextChoices.takeFirst();
    }
    FeedChoiceDialog dialog(feeds, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenRow() : -1;
}

void FeedChoiceDialog::setNextChoice(int row)
{
    nextChoices.append(row);
}

QList<QList<DiscoveredFeed>> FeedChoiceDialog::offered()
{
    return offeredLists;
}

void FeedChoiceDialog::clearOffered()
{
    offeredLists.clear();
    nextChoices.clear();
}
