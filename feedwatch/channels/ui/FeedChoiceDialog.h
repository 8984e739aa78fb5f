#pragma once

#include "FeedDiscovery.h"

#include <QDialog>
#include <QList>

class QListWidget;
class QPushButton;

// "Wybierz kanał": the feeds a web page announces, to pick the one to subscribe to.
class FeedChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    FeedChoiceDialog(const QList<DiscoveredFeed>& feeds, QWidget* parent = nullptr);

    int chosenRow() const;

    // The row picked (-1 when the user cancels). Under a test the next answer given to
    // setNextChoice() is taken instead of showing the dialog.
    static int choose(const QList<DiscoveredFeed>& feeds, QWidget* parent);
    static void setNextChoice(int row);
    static QList<QList<DiscoveredFeed>> offered(); // what the dialogs answered by tests offered
    static void clearOffered();

    static QString rowText(const DiscoveredFeed& feed);

private:
    QListWidget* lvFeeds = nullptr;
    QPushButton* btOK = nullptr;
};
