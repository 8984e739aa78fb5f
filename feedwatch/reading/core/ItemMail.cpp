/*
 * Builds the mail that recommends a channel and turns a mail into a mailto: URL. A body may hold
 * mixed line breaks until mailtoUrl() sends it through mailBodyLines(), which settles them as CR
 * LF before the percent-encoding.
 */
#include "ItemMail.h"

#include <QStringList>
#include <QUrl>

QString mailBodyLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            // A CR LF pair is one break: without this skip "a\r\nb" would get an empty line
            // between a and b.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    QString body;
    for (const QString& each : lines)
        body += each + QStringLiteral("\r\n");
    return body;
}

QUrl mailtoUrl(const MailMessage& mail)
{
    const QByteArray encoded = "mailto:?subject=" + QUrl::toPercentEncoding(mail.subject) +
                               "&body=" + QUrl::toPercentEncoding(mailBodyLines(mail.body));
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

MailMessage recommendChannelMail(const QString& channelName, const QString& feedUrl, const QString& makerAddress)
{
    MailMessage mail;
    mail.subject = QStringLiteral("Ciekawy kanał RSS: ") + channelName;
    // The user's name and password for the feed stay with the user.
    const QUrl address(feedUrl);
    const QString shared = address.userInfo().isEmpty() ? feedUrl : address.toString(QUrl::RemoveUserInfo);
    // The two lone CRs are two breaks: mailBodyLines() makes them the end of the address line and
    // one empty line.
    mail.body = shared + QStringLiteral("\r\r") + QStringLiteral("Wysłano z program Feedlark (") + makerAddress +
                QStringLiteral(")");
    return mail;
}
