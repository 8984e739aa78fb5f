#pragma once

#include <QString>
#include <QUrl>

// A mail handed to the user's mail program: no recipients, the user adds them in the compose window.
struct MailMessage
{
    QString subject;
    QString body;
};

// The body as the mail program gets it: split at every CR, LF or CR LF, the lines joined by CR LF
// with one after the last line. An empty text stays empty; a final line break adds no empty line.
QString mailBodyLines(const QString& text);

// A mailto: address without recipient carrying the subject and the body (after mailBodyLines).
// Everything outside the unreserved characters is percent-encoded, so "&", "?", "#", "%", "+"
// and line breaks in either text reach the mail program as typed.
QUrl mailtoUrl(const MailMessage& mail);

// The mail of "&Poleć znajomemu": the feed address (without a user name or password written into
// it), an empty line, then the footer naming the maker's web site.
MailMessage recommendChannelMail(const QString& channelName, const QString& feedUrl, const QString& makerAddress);
