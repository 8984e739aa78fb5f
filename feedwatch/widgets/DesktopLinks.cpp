/*
 * Checks an address against a short list of schemes before handing it on; a refused one never
 * reaches QDesktopServices.
 */
#include "DesktopLinks.h"

#include <QDesktopServices>

bool mayOpenOnDesktop(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return true;
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool openOnDesktop(const QUrl& url)
{
    return mayOpenOnDesktop(url) && QDesktopServices::openUrl(url);
}
