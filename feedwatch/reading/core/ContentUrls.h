#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Where a link to the portal's host goes instead: the link with the channel's credentials as the
// query parameters UserName and Password. Nothing for another host, for a link that already carries
// "&Password" and when no portal address is configured. Hosts compare whole and without case.
// Both values are percent-encoded, so a "&", "#" or "=" in them cannot add or cut parameters.
std::optional<QString> portalCredentialsUrl(const QString& url, const QString& portalAddress, const QString& user,
                                            const QString& password);

// Back and Forward come alive once the view leaves the program's own pages: an item store (named
// after a GUID in braces), the page of a channel's item, the archive page or the blank page.
// Accepts encoded and decoded URLs.
bool backForwardEnabled(const QString& url);

// A status text that carries credentials is never shown.
bool statusTextAllowed(const QString& text);

// The page of an item: the channel's item store in the data folder, the item's GUID as fragment.
QString itemPageUrl(const QString& dataFolder, const QString& chGuid, const QString& guid);

// Whether the page shown is the program's own item page or the blank page (not a followed link).
bool isOwnItemPage(const QString& url);

// Whether an item's link may go to the default handler for addresses: only http and https, so a
// feed's link cannot open a local file or start a program.
bool isBrowserLink(const QString& link);

// The status line for a clicked link that was refused: a local file, or a scheme that neither the
// view nor the desktop may open. Without a password.
QString refusedLinkText(const QUrl& url);

// What a file: request of the content view is for.
enum class LocalRequest {
    Page,     // the document of the main frame
    Frame,    // the document of a frame or an object
    Resource, // anything a document loads: style sheets, pictures, fonts
};

// Whether a request of the content view may read a local file: the page the view was asked to show
// (pageFile) and, for the pages' resources, the working style sheet beside it. Nothing else of the
// data folder (settings, the channel tree, the stores) and nothing outside it, however spelled
// (links, "..", percent-encoding); a frame never shows a local file. Other schemes are not local.
bool localFileAllowed(const QUrl& url, LocalRequest request, const QString& dataFolder, const QString& pageFile);
