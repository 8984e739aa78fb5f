#include "FeedAddress.h"

#include <QUrl>

namespace feedaddress {

namespace {

// Where the user information of an address lies: from the end of "scheme://" to the last "@"
// before the authority ends. Text positions, so that the rest of the address keeps its bytes.
struct UserInfo
{
    qsizetype start = -1; // first character after "://"
    qsizetype at = -1;    // the "@" that ends it
    bool present() const { return at >= 0; }
};

UserInfo findUserInfo(const QString& address)
{
    UserInfo info;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme <= 0)
        return info;
    for (qsizetype i = 0; i < scheme; ++i) {
        const QChar c = address.at(i);
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.') || c.unicode() > 0x7F)
            return info;
    }
    info.start = scheme + 3;
    qsizetype end = info.start;
    while (end < address.size() && address.at(end) != u'/' && address.at(end) != u'?' && address.at(end) != u'#' &&
           address.at(end) != u'\\')
        ++end;
    info.at = address.lastIndexOf(u'@', end - 1);
    if (info.at < info.start)
        info.at = -1;
    return info;
}

QString decoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

QString fromFeedScheme(const QString& address)
{
    const QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("feed:"), Qt::CaseInsensitive))
        return text;
    const QString rest = text.mid(5);
    if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return rest;
    if (rest.startsWith(QLatin1String("//")))
        return QStringLiteral("http:") + rest;
    return text;
}

Credentials takeCredentials(const QString& address)
{
    Credentials result;
    result.address = address;
    const UserInfo info = findUserInfo(address);
    if (!info.present())
        return result;
    const QStringView userInfo = QStringView(address).sliced(info.start, info.at - info.start);
    const qsizetype colon = userInfo.indexOf(u':');
    if (colon < 0)
        return result; // a user name alone is no secret
    result.found = true;
    result.userName = decoded(userInfo.first(colon));
    result.password = decoded(userInfo.sliced(colon + 1));
    result.address = address.first(info.start) + address.sliced(info.at + 1);
    return result;
}

QString withoutPassword(const QString& address)
{
    return takeCredentials(address).address;
}

QString withoutUserInfo(const QString& address)
{
    const UserInfo info = findUserInfo(address);
    return info.present() ? address.first(info.start) + address.sliced(info.at + 1) : address;
}

} // namespace feedaddress
