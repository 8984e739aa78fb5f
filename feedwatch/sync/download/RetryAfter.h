#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A server's "come back later": the moment a 429 or 503 answer names in its Retry-After header.
namespace retryafter {

// A longer wait is held to this: a mistaken or hostile header must not silence a channel for long.
inline constexpr qint64 MaxWaitSeconds = 24 * 60 * 60;

// The moment, from now (UTC), that Retry-After names: seconds, or an HTTP date read against the
// answer's own Date header when it has one (the server's clock may not be ours). Held to
// MaxWaitSeconds from now, and never before now. Invalid when the header names no moment.
QDateTime notBefore(const QByteArray& retryAfter, const QByteArray& serverDate, const QDateTime& nowUtc);

// An HTTP date in any of its three forms (IMF-fixdate, RFC 850, asctime), as UTC; invalid otherwise.
QDateTime parseHttpDate(const QByteArray& text);

// The moment in the user's local date and time, as the report shows it.
QString localText(const QDateTime& moment);

} // namespace retryafter
