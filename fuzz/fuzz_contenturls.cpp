// The content view's address rules: nothing but web pages and mail leaves for the desktop, and the
// local file rule lets the view read the page on view and its style sheet only, however the path
// is spelt ("..", percent-encoding, links in the data folder).
#include "ContentUrls.h"
#include "DesktopLinks.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdlib>

namespace {

struct Folders
{
    QString data;
    QString page;
    QString sheet;
};

bool make(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// A data folder with the page, its style sheet, the files a page must never show, a folder beside
// it whose name starts alike, and links from inside to outside.
const Folders& folders()
{
    static const Folders made = [] {
        // Qt warns of every path with a NUL in it: noise at a million inputs a second.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const QString root = fuzz::folder().path();
        QDir dir(root);
        if (!dir.mkpath(QStringLiteral("data/sub")) || !dir.mkpath(QStringLiteral("data-2")) ||
            !dir.mkpath(QStringLiteral("outside")))
            std::abort();
        for (const char* name : {"data/item_page.xml", "data/rss_xslt.xsl", "data/config.ini", "data/tvChannels.xml",
                                 "data/arch_item.xml", "data-2/rss_xslt.xsl", "outside/rss_xslt.xsl", "secret.txt"}) {
            if (!make(root + QLatin1Char('/') + QLatin1String(name)))
                std::abort();
        }
        QFile::link(root + QStringLiteral("/outside"), root + QStringLiteral("/data/linked"));
        QFile::link(root + QStringLiteral("/secret.txt"), root + QStringLiteral("/data/secret.xsl"));
        QFile::link(root + QStringLiteral("/data"), root + QStringLiteral("/data/loop"));
        return Folders{root + QStringLiteral("/data/"), root + QStringLiteral("/data/item_page.xml"),
                       root + QStringLiteral("/data/rss_xslt.xsl")};
    }();
    return made;
}

// The file the engine reads for a local path: its address parser drops "." and ".." by their
// spelling, then the system follows the links; the spelling counts when nothing is there.
QString systemResolved(const QString& path)
{
    const QString spelt = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(spelt).constData(), resolved))
        return QFile::decodeName(resolved);
    return spelt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Folders& f = folders();
    const uint8_t mode = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Any address: only http, https and mail leave the program.
    const QUrl any(text);
    const QString scheme = any.scheme().toLower();
    if (mayOpenOnDesktop(any) && scheme != u"http" && scheme != u"https" && scheme != u"mailto")
        fuzz::broken("an address of another scheme may leave for the desktop");
    if (isBrowserLink(text) && scheme != u"http" && scheme != u"https")
        fuzz::broken("a link of another scheme counts as a web link");

    // A file address: as written, or spelt from the data folder on.
    const QUrl url = (mode & 1) ? any : QUrl(QStringLiteral("file://") + f.data + text);
    const LocalRequest request = LocalRequest((mode >> 1) % 3);
    if (!url.isLocalFile() || !localFileAllowed(url, request, f.data, f.page))
        return 0;
    if (request == LocalRequest::Frame)
        fuzz::broken("a frame may show a local file");
    const QString target = systemResolved(url.toLocalFile());
    const QString wanted = systemResolved(request == LocalRequest::Page ? f.page : f.sheet);
    if (target != wanted)
        fuzz::broken("a local file other than the page and its style sheet may be read");
    if (!target.startsWith(systemResolved(f.data) + QLatin1Char('/')))
        fuzz::broken("a file outside the data folder may be read");
    return 0;
}
