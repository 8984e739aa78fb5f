#pragma once

#include <QDateTime>
#include <QString>

// The data of a channel node. A new record has every text empty, both flags false and no
// lastupdate (an invalid QDateTime: never synchronised).
struct TtvChannel
{
    QString url;
    QString link;
    QString image;
    bool enabled = false;
    QString description;
    QString username;
    QString password; // plain in memory; protected only in the tree file
    // Protected text from the tree file that this user's key cannot open (a lost key, a folder
    // from another machine): written back as it is while no new password has been typed.
    QString unreadablePassword;
    QDateTime lastupdate;
    QString copyright;
    QString lastbuild; // carried from file to file unchanged
    bool alerts = false;
    QString GUID; // at most 38 characters

    bool operator==(const TtvChannel&) const = default;
};
