#pragma once

#include <QByteArray>

// An RSS 2.0 feed of news items with descriptions of about descriptionBytes, titles unique and half
// of them with character references to decode.
inline QByteArray newsFeed(int items, int descriptionBytes, const QByteArray& lineBreak)
{
    const QByteArray text = "Zażółć gęślą jaźń &amp; inne wiadomości dnia, opisane szerzej w artykule. ";
    QByteArray description;
    while (description.size() < descriptionBytes)
        description += text;
    const QByteArray& br = lineBreak;
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + br +
                      "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + br + "<channel>" + br +
                      "<title>Kanał testowy</title>" + br + "<link>http://example.com/</link>" + br;
    feed.reserve(qsizetype(items) * (descriptionBytes + 400));
    for (int i = 0; i < items; ++i) {
        const QByteArray n = QByteArray::number(i);
        feed += "<item>" + br + "<title>Wiadomość numer " + n + (i % 2 ? " &amp;#38; więcej" : " – przegląd") +
                "</title>" + br + "<link>http://example.com/news/" + n + "</link>" + br + "<description>" +
                description + "</description>" + br + "<pubDate>Tue, " + QByteArray::number(1 + i % 28) +
                " Jun 2003 04:00:00 GMT</pubDate>" + br + "<guid>http://example.com/news/" + n + "</guid>" + br +
                "<dc:creator>Redakcja</dc:creator>" + br + "</item>" + br;
    }
    return feed + "</channel>" + br + "</rss>" + br;
}
