#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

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
    // How long the store keeps items that left the feed: a number of days, KeepAlways, or
    // KeepNever (it holds the latest download alone); and at most how many of them. Absent: as in
    // the settings.
    std::optional<int> keepDays;
    std::optional<int> keepCap;

    static constexpr int KeepAlways = -1;
    static constexpr int KeepNever = 0;
    static constexpr int MaxKeepDays = 36500;
    static constexpr int MaxKeepCap = 20000;
    // Minutes between timed synchronisations; 0: as the settings say (the tree file then has no
    // element for it, as files before it).
    int updateInterval = 0;

    bool operator==(const TtvChannel&) const = default;
};
