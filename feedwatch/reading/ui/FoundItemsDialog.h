#pragma once

#include "HeaderRows.h"

#include <QDialog>

#include <optional>

class QTreeView;
class FoundItemsModel;

// The items a search of every channel found, listed as the headers list lists archive rows but
// with the channel's name shown: title, date, author, channel. Opening one (Enter, a double click,
// "&OK") closes the list with that row chosen; the caller opens its channel.
class FoundItemsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FoundItemsDialog(const QList<HeaderRow>& rows, QWidget* parent = nullptr);
    ~FoundItemsDialog() override;

    // The row opened; nothing when the list was closed otherwise.
    std::optional<HeaderRow> chosen() const { return m_chosen; }
    QTreeView* list() const { return m_list; }

private:
    void open(const QModelIndex& index);

    FoundItemsModel* m_model;
    QTreeView* m_list;
    std::optional<HeaderRow> m_chosen;
};
