#pragma once

#include <QByteArray>
#include <QString>

// The columns of one record of the table `archive`, as the program writes them.
struct ArchiveRecord
{
    QString title;
    QString description;
    QString author;
    QString date;
    QString link;
    QString guid;
    QString chGuid;
    QString channelName;
    QString channelLink;
    QString channelImage;
    // The item's identity in its channel, with link and title: its feed guid (empty without one).
    QString feedGuid;
};

// A record as read back: every text in UTF-8 as the database holds it (titles, descriptions,
// authors and channel names in the stored form), decoded only when shown.
struct StoredRecord
{
    QByteArray title;
    QByteArray description;
    QByteArray author;
    QByteArray date;
    QByteArray link;
    QByteArray guid;
    QByteArray chGuid;
    QByteArray channelName;
    QByteArray channelLink;
    QByteArray channelImage;
    qint64 unread = 0;

    bool isUnread() const { return unread != 0; }
};

namespace archive {

// The stored form of titles, descriptions, authors and channel names: every double quote as "|".
// Records of older installations are in this form too, so it stays.
QString toStoredForm(const QString& text);
// Every "|" back to a double quote, for showing.
QString fromStoredForm(const QString& text);
QString fromStoredForm(const QByteArray& utf8);

} // namespace archive
