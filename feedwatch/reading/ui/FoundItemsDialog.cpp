/*
 * Shows a fixed list of found rows in a tree view and keeps the one the user opens. The dialog's
 * model copies the rows once and answers the view's requests cell by cell, so no item objects are
 * built. Activating a row and clicking the OK button both end in open(), which stores the row and
 * accepts the dialog.
 */
#include "FoundItemsDialog.h"

#include "ImageList.h"
#include "PlainText.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// A model over the rows, so a search that finds thousands costs what is on screen.
class FoundItemsModel : public QAbstractTableModel
{
public:
    explicit FoundItemsModel(const QList<HeaderRow>& rows, QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(rows)
    {
    }

    // The reference points into the model's own list, so a caller that outlives the model has to
    // copy the row.
    const HeaderRow& row(int at) const { return m_rows.at(at); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const HeaderRow& row = m_rows.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            // The columns of the headers list, the hidden CHName shown last.
            static const int columns[] = {0, 1, 2, 7};
            // View columns and row columns differ from the fourth on: view column 3 reads text(7).
            // The title goes through shownTitle() instead of text().
            const QString text = index.column() == 0 ? row.shownTitle() : row.text(columns[index.column()]);
            return role == Qt::ToolTipRole ? plainToolTip(text) : text;
        }
        if (role == Qt::DecorationRole && index.column() == 0)
            return images::icon(row.icon());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const captions[] = {"Tytuł:", "Data publikacji:", "Autor:", "Kanał:"};
        return QString::fromUtf8(captions[section]);
    }

private:
    QList<HeaderRow> m_rows;
};

FoundItemsDialog::FoundItemsDialog(const QList<HeaderRow>& rows, QWidget* parent)
    : QDialog(parent)
    , m_model(new FoundItemsModel(rows, this))
    , m_list(new QTreeView)
{
    setObjectName(QStringLiteral("fmFoundItems"));
    setWindowTitle(QStringLiteral("Wyszukaj:"));
    m_list->setObjectName(QStringLiteral("lvFound"));
    m_list->setRootIsDecorated(false);
    // With equal heights the view measures one row instead of all of them, which keeps long
    // results quick to lay out.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setModel(m_model);
    // The last section would otherwise stretch too; this leaves the spare width to the title
    // alone.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setColumnWidth(1, 120);
    m_list->setColumnWidth(2, 90);
    m_list->setColumnWidth(3, 160);
    connect(m_list, &QTreeView::activated, this, &FoundItemsDialog::open);
    // A current row from the start lets OK open the first result without a selection being made.
    if (!rows.isEmpty())
        m_list->setCurrentIndex(m_model->index(0, 0));

    auto* count = plainLabel(QStringLiteral("Znalezione wiadomości: %1").arg(rows.size()));
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    ok->setEnabled(!rows.isEmpty());
    auto* cancel = new QPushButton(QStringLiteral("&Anuluj"));
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { open(m_list->currentIndex()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(count, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(760, 420);
}

FoundItemsDialog::~FoundItemsDialog() = default;

void FoundItemsDialog::open(const QModelIndex& index)
{
    // OK passes whatever index is current, which may be none; the dialog then stays open.
    if (!index.isValid())
        return;
    // The row is copied before accept(), so chosen() is already filled when the dialog reports its
    // end. Cancel never comes here and leaves it empty.
    m_chosen = m_model->row(index.row());
    accept();
}
