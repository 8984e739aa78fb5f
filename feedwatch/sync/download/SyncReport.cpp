/*
 * Keeps the report lines in memory and serves them to views as a flat list model. Each append goes
 * through one path, which tells the views about the row first and the signal listeners afterwards.
 */
#include "SyncReport.h"

SyncReport::SyncReport(QObject* parent)
    : QAbstractListModel(parent)
{
}

void SyncReport::AddReportLine(const QString& text, ReportKind kind)
{
    const int row = static_cast<int>(m_lines.size());
    beginInsertRows(QModelIndex(), row, row);
    m_lines.append({text, kind});
    endInsertRows();
    // Emitted once the insertion has ended, so a slot that reads the model finds the new row.
    emit lineAdded(text, kind);
    if (kind == ReportKind::Error)
        emit errorReported();
}

void SyncReport::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

bool SyncReport::hasErrors() const
{
    for (const ReportLine& line : m_lines)
        if (line.kind == ReportKind::Error)
            return true;
    return false;
}

int SyncReport::rowCount(const QModelIndex& parent) const
{
    // A line has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant SyncReport::data(const QModelIndex& index, int role) const
{
    // An index that outlived clear() gives an empty value here instead of reaching at() out of
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReportLine& line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line.text;
    case KindRole:
        return QVariant::fromValue(line.kind);
    case IconIndexRole:
        return static_cast<int>(line.kind);
    default:
        return {};
    }
}

QHash<int, QByteArray> SyncReport::roleNames() const
{
    // Starting from the base names keeps the standard roles, such as "display", available by name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(IconIndexRole, "iconIndex");
    return names;
}
