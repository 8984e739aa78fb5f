/*
 * Stateless tests and builders for page addresses, tied together by shared constants: the marker
 * that the portal rewrite appends is the one the status text filter looks for, so both must change
 * together.
 */
#include "ContentUrls.h"

#include <QDir>
#include <QUrl>

namespace {

const QString kBlank = QStringLiteral("about:blank");
const QString kPasswordParameter = QStringLiteral("&Password");

} // namespace

std::optional<QString> portalCredentialsUrl(const QString& url, const QString& portalAddress, const QString& user,
                                            const QString& password)
{
    // The marker shows that a link was rewritten before; without this test a second pass would
    // append the credentials again.
    if (portalAddress.isEmpty() || url.contains(kPasswordParameter))
        return std::nullopt;
    const QString portalHost = QUrl(portalAddress).host();
    const QString host = QUrl(url).host();
    // An empty portal host, as from an address without a scheme, must match nothing, or relative
    // links, whose host is also empty, would receive the credentials.
    if (portalHost.isEmpty() || host.compare(portalHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;

    // The parameters belong before a fragment, where the portal will see them.
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    const QString base = hash < 0 ? url : url.left(hash);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
    // With user u and password p, a link ending in a?x=1#top ends in
    // a?x=1&UserName=u&Password=p#top afterwards.
    const QString separator =
        base.contains(QLatin1Char('?')) ? QStringLiteral("&UserName=") : QStringLiteral("?UserName=");
    return base + separator + QString::fromLatin1(QUrl::toPercentEncoding(user)) + kPasswordParameter +
           QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(password)) + fragment;
}

bool backForwardEnabled(const QString& url)
{
    // QUrl writes the braces of an item store's name as %7B.
    const QString decoded = QUrl::fromPercentEncoding(url.toUtf8());
    return !decoded.contains(QLatin1Char('{')) && !decoded.contains(QLatin1String("arch_item.xml")) &&
           !decoded.contains(QLatin1String("item_page.xml")) && decoded != kBlank;
}

bool statusTextAllowed(const QString& text)
{
    return !text.contains(kPasswordParameter);
}

QString itemPageUrl(const QString& dataFolder, const QString& chGuid, const QString& guid)
{
    QUrl url = QUrl::fromLocalFile(QDir(dataFolder).filePath(chGuid + QStringLiteral(".xml")));
    url.setFragment(guid);
    return url.toString();
}

bool isOwnItemPage(const QString& url)
{
    return url.contains(QLatin1String(".xml")) || url == kBlank;
}

bool isBrowserLink(const QString& link)
{
    // A relative link has an empty scheme and is therefore refused.
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
