#include "PlainText.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* plainLabel(QWidget* parent)
{
    return plainLabel(QString(), parent);
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Rich text of plain content: a tip Qt would otherwise guess to be markup is escaped.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
