/*
 * Builds and judges the addresses the content view deals with: it adds credentials to portal
 * links, composes item page addresses, and decides which links, status texts and local files are
 * let through. The functions keep no state and work on the strings and URLs passed in, though the
 * local file check also consults the file system. The credentials builder and the status text
 * filter share one constant, so the spelling written into a link is the one looked for in a status
 * text.
 */
#include "ContentUrls.h"

#include "ItemExport.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kBlank = QStringLiteral("about:blank");
const QString kPasswordParameter = QStringLiteral("&Password");

// The file a path names: "." and ".." go first, by their spelling, as the engine's address
// parser takes them, then links are followed; a file that is not there is judged by its spelling.
QString resolvedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path)));
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

std::optional<QString> portalCredentialsUrl(const QString& url, const QString& portalAddress, const QString& user,
                                            const QString& password)
{
    // A link this function has already extended contains the parameter as well, so passing it in
    // again gives nothing and the credentials are added once.
    if (portalAddress.isEmpty() || url.contains(kPasswordParameter))
        return std::nullopt;
    const QString portalHost = QUrl(portalAddress).host();
    const QString host = QUrl(url).host();
    // An address without a scheme, such as "portal.example/x", parses as a path and has no host;
    // without the empty test it would match every link that has no host either.
    if (portalHost.isEmpty() || host.compare(portalHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;

    // The parameters belong before a fragment, where the portal will see them.
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    const QString base = hash < 0 ? url : url.left(hash);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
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
    // Made from a path, so a "#" in the folder's name stays part of the path and does not start
    // the fragment.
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
    // A relative link has an empty scheme and gives false.
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool localFileAllowed(const QUrl& url, LocalRequest request, const QString& dataFolder, const QString& pageFile)
{
    if (!url.isLocalFile())
        return true;
    if (request == LocalRequest::Frame || dataFolder.isEmpty())
        return false;
    const QString folder = resolvedPath(dataFolder);
    const QString path = resolvedPath(url.toLocalFile());
    // The added slash keeps a sibling out: with the folder "/data", "/data2/a.xml" does not pass.
    if (folder.isEmpty() || !path.startsWith(folder + QLatin1Char('/')))
        return false;
    // Both sides are resolved, so different spellings of one file compare equal. The folder test
    // above applies to pageFile too.
    if (request == LocalRequest::Page)
        return !pageFile.isEmpty() && path == resolvedPath(pageFile);
    return path == resolvedPath(QDir(folder).filePath(workingStyleSheetName()));
}

QString refusedLinkText(const QUrl& url)
{
    if (url.isLocalFile())
        return QStringLiteral("Nie otwarto odnośnika do pliku lokalnego: ") + url.toLocalFile();
    return QStringLiteral("Nie otwarto odnośnika (otwierane są tylko adresy http, https i mailto): ") +
           url.toDisplayString(QUrl::RemovePassword);
}
