#pragma once

#include <QDateTime>

struct TtvChannel;

// When a channel is due for a timed synchronisation: its own interval (TtvChannel::updateInterval)
// or, without one, the settings' interval, counted from its lastupdate.
namespace updateinterval {

inline constexpr int MinMinutes = 5;             // a channel's own interval, at least
inline constexpr int MaxMinutes = 365 * 24 * 60; // and at most a year
inline constexpr int MinutesPerHour = 60;
inline constexpr int MinutesPerDay = 24 * 60;

// A stored interval brought into range: 0 (as the settings say) stays 0, others into Min..Max.
int held(int minutes);

// The channel's interval in minutes: its own, else defaultMinutes; 0 when neither applies
// (periodic synchronisation off and no interval of its own).
int minutesFor(const TtvChannel& record, int defaultMinutes);

// Due when its interval has passed since its lastupdate, or will within slackSeconds. A channel
// never synchronised is due, and so is one whose lastupdate lies ahead of now (the clock was set
// back: waiting for it would hold the channel for as long). Without an interval: never due.
// failedAt, a failed try after lastupdate, counts as lastupdate: a failing server is asked again
// once an interval, not at every look.
bool isDue(const TtvChannel& record, int defaultMinutes, const QDateTime& now, qint64 slackSeconds = 0,
           const QDateTime& failedAt = QDateTime());

} // namespace updateinterval
