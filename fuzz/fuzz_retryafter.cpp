// A server's Retry-After and Date headers: any text reads without harm, and the wait it names
// lies between now and a day from now.
#include "FuzzSupport.h"
#include "RetryAfter.h"

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first four bytes place our own clock anywhere within 136 years from 2000; the rest is
    // the Retry-After value, then (after a line break) the answer's Date header.
    uint32_t offset = 0;
    const size_t clockBytes = size < sizeof offset ? size : sizeof offset;
    std::memcpy(&offset, data, clockBytes);
    const QDateTime now = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(offset);
    const QByteArray rest(reinterpret_cast<const char*>(data) + clockBytes, qsizetype(size - clockBytes));
    const qsizetype lineBreak = rest.indexOf('\n');
    const QByteArray retryAfter = lineBreak < 0 ? rest : rest.left(lineBreak);
    const QByteArray serverDate = lineBreak < 0 ? QByteArray() : rest.mid(lineBreak + 1);

    const QDateTime date = retryafter::parseHttpDate(rest);
    if (date.isValid() && date.timeSpec() != Qt::UTC)
        fuzz::broken("an HTTP date that is not UTC");

    const QDateTime moment = retryafter::notBefore(retryAfter, serverDate, now);
    if (moment.isValid()) {
        const qint64 wait = now.secsTo(moment);
        if (wait < 0 || wait > retryafter::MaxWaitSeconds)
            fuzz::broken("a wait outside 0 to 24 hours");
        (void)retryafter::localText(moment);
    }
    return 0;
}
