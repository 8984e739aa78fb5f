#pragma once

#include <QByteArray>

// Polish news text of at least bytes, with a character reference.
inline QByteArray newsDescription(int bytes)
{
    const QByteArray text = "Zażółć gęślą jaźń &amp; inne wiadomości dnia, opisane szerzej w artykule. ";
    QByteArray description;
    while (description.size() < bytes)
        description += text;
    return description;
}

// An RSS 2.0 feed of news items with descriptions of about descriptionBytes, titles unique and half
// of them with character references to decode.
inline QByteArray newsFeed(int items, int descriptionBytes, const QByteArray& lineBreak)
{
    const QByteArray description = newsDescription(descriptionBytes);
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

// The items of newsFeed() as an Atom 1.0 feed: same titles, links, descriptions (as html content),
// dates and authors, with the link as the entry's id.
inline QByteArray atomNewsFeed(int items, int descriptionBytes, const QByteArray& lineBreak)
{
    const QByteArray description = newsDescription(descriptionBytes);
    const QByteArray& br = lineBreak;
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + br + "<feed xmlns=\"http://www.w3.org/2005/Atom\">" +
                      br + "<title>Kanał testowy</title>" + br + "<link href=\"http://example.com/\"/>" + br +
                      "<id>http://example.com/</id>" + br + "<updated>2003-06-10T04:00:00Z</updated>" + br;
    feed.reserve(qsizetype(items) * (descriptionBytes + 500));
    for (int i = 0; i < items; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        feed += "<entry>" + br + "<title>Wiadomość numer " + n + (i % 2 ? " &amp;#38; więcej" : " – przegląd") +
                "</title>" + br + "<link href=\"http://example.com/news/" + n + "\"/>" + br + "<id>http://example.com/news/" +
                n + "</id>" + br + "<content type=\"html\">" + description + "</content>" + br +
                "<published>2003-06-" + day + "T04:00:00Z</published>" + br +
                "<author><name>Redakcja</name></author>" + br + "</entry>" + br;
    }
    return feed + "</feed>" + br;
}
