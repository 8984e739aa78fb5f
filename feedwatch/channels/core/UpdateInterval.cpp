/*
 * Decides whether a channel's timed synchronisation is due, from its own or the default interval
 * and the later of its lastupdate and a failed try.
 */
#include "UpdateInterval.h"

#include "TtvChannel.h"

#include <algorithm>

namespace updateinterval {

int held(int minutes)
{
    return minutes <= 0 ? 0 : std::clamp(minutes, MinMinutes, MaxMinutes);
}

int minutesFor(const TtvChannel& record, int defaultMinutes)
{
    if (record.updateInterval > 0)
        return held(record.updateInterval);
    return std::max(defaultMinutes, 0);
}

bool isDue(const TtvChannel& record, int defaultMinutes, const QDateTime& now, qint64 slackSeconds,
           const QDateTime& failedAt)
{
    const int minutes = minutesFor(record, defaultMinutes);
    if (minutes == 0)
        return false;
    QDateTime last = record.lastupdate;
    if (failedAt.isValid() && failedAt <= now && (!last.isValid() || failedAt > last))
        last = failedAt;
    if (!last.isValid() || last > now)
        return true;
    // With a 30-minute interval and 60 seconds of slack, 1740 seconds are enough: 1740 + 60 =
    // 1800. The product is 64-bit because defaultMinutes has no upper bound here.
    return last.secsTo(now) + slackSeconds >= qint64(minutes) * 60;
}

} // namespace updateinterval
