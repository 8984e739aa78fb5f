#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The kind of a report line; its value is the line's icon index in the report list.
enum class ReportKind { Error = 0, Information = 1 };

struct ReportLine
{
    QString text;
    ReportKind kind = ReportKind::Information;
};

// The synchronisation report: lines are only appended, and cleared when a synchronisation of all
// channels starts. Appending works whether a view shows the model or not.
class SyncReport : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { KindRole = Qt::UserRole + 1, IconIndexRole };

    explicit SyncReport(QObject* parent = nullptr);

    void AddReportLine(const QString& text, ReportKind kind);
    void ReportError(const QString& text) { AddReportLine(text, ReportKind::Error); }
    void clear();

    const QList<ReportLine>& lines() const { return m_lines; }
    bool hasErrors() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void lineAdded(const QString& text, ReportKind kind);
    // An error line was appended: the main window shows its "errors occurred" notice.
    void errorReported();

private:
    QList<ReportLine> m_lines;
};
