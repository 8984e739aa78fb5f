#pragma once

#include <QString>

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
