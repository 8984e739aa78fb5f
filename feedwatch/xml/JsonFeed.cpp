/*
 * Turns the text of a JSON Feed into RSS 2.0 text, or refuses it with a reason. JsonOutline first
 * walks the bytes once, enforcing the limits and noting where the top-level members and their
 * array elements lie. jsonFeedToRss then parses those spans one by one, collects the channel's
 * values, checks the version and lets writeItem emit the items through RssWriter. The walk has to
 * come first, because the spans index into its byte view and the piecewise parsing relies on the
 * nesting it has checked. Item helpers such as itemTitle choose among alternative members.
 */
#include "JsonFeed.h"

#include "FeedLimits.h"
#include "FeedText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>
#include <QVariant>
#include <QXmlStreamWriter>

#include <cctype>
#include <cmath>
#include <optional>

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");
constexpr qsizetype TitleLength = 80;

// The four white space characters of JSON. std::isspace would also take vertical tab and form
// feed, which the parser rejects.
bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QByteArrayView withoutBom(QByteArrayView bytes)
{
    return bytes.startsWith(Utf8Bom) ? bytes.sliced(Utf8Bom.size()) : bytes;
}

// A missing key and a value that is no string both give an empty string, so callers treat a
// wrongly typed member like an absent one.
QString stringOf(const QJsonObject& object, QLatin1String key)
{
    return object.value(key).toString();
}

// Feeds write ids as numbers too; 42 stays "42", never "42.0" or "4.2e+1".
QString idOf(const QJsonValue& id)
{
    if (id.isString())
        return id.toString();
    if (!id.isDouble())
        return {};
    // A number held as an integer comes back as LongLong and keeps all its digits:
    // 9007199254740993 would turn into 9007199254740992 on its way through a double.
    const QVariant number = id.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return QString::number(number.toLongLong());
    // Whole numbers outside the 64-bit range are written out in full, so 1e20 becomes
    // "100000000000000000000"; a fraction such as 0.5 takes the shortest form that reads back as
    // the same value.
    const double value = id.toDouble();
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The first of the references that is an http or https address once resolved.
QString firstWebLink(const QUrl& base, std::initializer_list<QString> references)
{
    for (const QString& reference : references) {
        const QUrl url = webLink(base, reference);
        if (!url.isEmpty())
            return url.toString(QUrl::FullyEncoded);
    }
    return {};
}

// The first TitleLength characters, a surrogate pair never split.
QString titleFromText(const QString& text)
{
    // end counts UTF-16 units while count counts characters, so 80 emoji outside the basic plane
    // give a title of 160 units. A lone surrogate counts as one character.
    qsizetype end = 0;
    for (qsizetype count = 0; end < text.size() && count < TitleLength; ++count)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return text.first(end).trimmed();
}

// An item without a title borrows the start of its text: content_text, then content_html without
// its markup, then summary. The item's own title is not shortened; the limit applies to borrowed
// text.
QString itemTitle(const QJsonObject& item)
{
    const QString title = stringOf(item, QLatin1String("title")).trimmed();
    if (!title.isEmpty())
        return title;
    // A title is one line: the text's line breaks become spaces.
    for (const QString& text : {stringOf(item, QLatin1String("content_text")).simplified(),
                                textOfHtml(stringOf(item, QLatin1String("content_html"))),
                                stringOf(item, QLatin1String("summary")).simplified()}) {
        if (!text.isEmpty())
            return titleFromText(text);
    }
    return {};
}

// content_html is passed on as it is, since an RSS description holds HTML; content_text has to be
// escaped first, or a text like "a < b" would be read as markup. Members holding nothing but white
// space count as missing.
QString itemDescription(const QJsonObject& item)
{
    const QString html = stringOf(item, QLatin1String("content_html"));
    if (!html.trimmed().isEmpty())
        return html;
    const QString text = stringOf(item, QLatin1String("content_text"));
    if (!text.trimmed().isEmpty())
        return htmlOfText(text);
    return stringOf(item, QLatin1String("summary"));
}

QString itemAuthor(const QJsonObject& item)
{
    // The chain needs no checks: at(0) of an empty array is undefined, and undefined converts to
    // an empty object and then to an empty string. The first author's name wins, with the single
    // `author` object as the fallback.
    const QString name =
        item.value(QLatin1String("authors")).toArray().at(0).toObject().value(QLatin1String("name")).toString();
    if (!name.trimmed().isEmpty())
        return name.trimmed();
    return item.value(QLatin1String("author")).toObject().value(QLatin1String("name")).toString().trimmed();
}

// Wraps the stream writer so that text is passed through xmlSafe before it is written. The byte
// array given to the constructor must outlive the writer.
class RssWriter
{
public:
    explicit RssWriter(QByteArray* out)
        : m_xml(out)
    {
    }

    // For structure and for values that need no filtering. What is written here and through
    // element() goes to the same stream, so calls must follow document order.
    QXmlStreamWriter& xml() { return m_xml; }

    // Empty values are left out rather than written as empty elements.
    void element(const QString& name, const QString& text)
    {
        if (!text.isEmpty())
            m_xml.writeTextElement(name, xmlSafe(text));
    }

    // Works only directly after a start or empty element has been written, before any text or
    // child.
    void attribute(const QString& name, const QString& value)
    {
        if (!value.isEmpty())
            m_xml.writeAttribute(name, xmlSafe(value));
    }

private:
    QXmlStreamWriter m_xml;
};

// Appends one complete `item` to the open channel. The members are optional; what is missing or
// unusable is left out.
void writeItem(RssWriter& rss, const QJsonObject& item, const QUrl& base)
{
    QXmlStreamWriter& xml = rss.xml();
    xml.writeStartElement(QStringLiteral("item"));
    rss.element(QStringLiteral("title"), itemTitle(item));
    rss.element(QStringLiteral("link"), firstWebLink(base, {stringOf(item, QLatin1String("url")),
                                                            stringOf(item, QLatin1String("external_url"))}));
    // Filtered before the test for emptiness, so that an id made up of forbidden characters yields
    // no guid instead of an empty one.
    const QString id = xmlSafe(idOf(item.value(QLatin1String("id"))));
    if (!id.isEmpty()) {
        xml.writeStartElement(QStringLiteral("guid"));
        // RSS takes a guid for the item's address unless told otherwise, and a JSON Feed id may be
        // any string or number.
        xml.writeAttribute(QStringLiteral("isPermaLink"), QStringLiteral("false"));
        xml.writeCharacters(id);
        xml.writeEndElement();
    }
    rss.element(QStringLiteral("description"), itemDescription(item));
    QString date = stringOf(item, QLatin1String("date_published"));
    // The modification date steps in when the publication date is blank. A publication date that
    // is present but unreadable does not fall back; the item then has no pubDate.
    if (date.trimmed().isEmpty())
        date = stringOf(item, QLatin1String("date_modified"));
    rss.element(QStringLiteral("pubDate"), rfc822Date(date));
    rss.element(QStringLiteral("author"), itemAuthor(item));
    const QJsonArray tags = item.value(QLatin1String("tags")).toArray();
    for (const QJsonValue& tag : tags)
        rss.element(QStringLiteral("category"), tag.toString().trimmed());
    const QJsonArray attachments = item.value(QLatin1String("attachments")).toArray();
    for (const QJsonValue& value : attachments) {
        const QJsonObject attachment = value.toObject();
        const QString url = firstWebLink(base, {stringOf(attachment, QLatin1String("url"))});
        if (url.isEmpty())
            continue;
        // The attributes written next belong to this element, which the stream writer closes
        // itself at the next write of something else.
        xml.writeEmptyElement(QStringLiteral("enclosure"));
        xml.writeAttribute(QStringLiteral("url"), url);
        const QJsonValue size = attachment.value(QLatin1String("size_in_bytes"));
        // Lets through whole byte counts from zero up: 1024 gives length="1024", while -1, 12.5 or
        // the string "1024" leave the attribute out.
        if (size.isDouble() && size.toDouble() >= 0 && size.toDouble() == std::trunc(size.toDouble()))
            rss.attribute(QStringLiteral("length"), idOf(size));
        rss.attribute(QStringLiteral("type"), stringOf(attachment, QLatin1String("mime_type")).trimmed());
    }
    xml.writeEndElement();
}

JsonFeedResult refused(const QString& why)
{
    JsonFeedResult result;
    result.error = why;
    return result;
}

// A half-open range of byte positions in the text after the byte-order mark. Positions rather than
// copies keep the outline small beside the text.
struct Span
{
    qsizetype start = 0;
    qsizetype end = 0; // one past the last byte
};

// One member of the top-level object. The key's span includes its quotes, so that it can be handed
// to the parser as written.
struct Member
{
    Span key;
    Span value;
    QList<Span> elements; // of an array value
};

// One pass over the text that checks its nesting, strings and separators and counts its values
// without building any: the parser then reads the top-level members and the items one at a time,
// so that no tree of the whole document is ever held. Numbers, literals and escapes are left to
// the parser.
class JsonOutline
{
public:
    // The text is viewed, not copied, so its bytes must outlive the outline. A negative maxItems
    // means no limit.
    JsonOutline(QByteArrayView text, qsizetype maxItems)
        : m_text(text)
        , m_maxItems(maxItems)
    {
    }

    // Empty when the text is well nested; else why not.
    QString walk()
    {
        skipSpace();
        if (atEnd())
            return cutShort();
        // The first byte decides the kind of the document before the walk, so isObject() and
        // isArray() answer even when the walk fails later.
        m_object = current() == '{';
        m_array = current() == '[';
        if (!value(0, nullptr))
            return m_error;
        skipSpace();
        if (!atEnd())
            return notJson("garbage at the end of the document");
        return {};
    }

    bool isObject() const { return m_object; }
    bool isArray() const { return m_array; }
    bool tooManyItems() const { return m_tooManyItems; }
    // The top-level object's members in document order.
    const QList<Member>& members() const { return m_members; }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char current() const { return m_text.at(m_pos); }

    void skipSpace()
    {
        while (!atEnd() && isJsonSpace(current()))
            ++m_pos;
    }

    QString cutShort()
    {
        m_error = QStringLiteral("JSON cut short");
        return m_error;
    }

    QString notJson(const char* why)
    {
        m_error = QStringLiteral("not JSON: %1 at byte %2").arg(QLatin1String(why), QString::number(m_pos));
        return m_error;
    }

    bool fail(const QString& error)
    {
        m_error = error;
        return false;
    }

    // Skips white space, then expects more text.
    bool more()
    {
        skipSpace();
        if (!atEnd())
            return true;
        cutShort();
        return false;
    }

    // items: the value of a top-level member "items", whose elements are counted.
    bool value(int depth, QList<Span>* elements, bool items = false)
    {
        if (!more())
            return false;
        // Containers count along with their contents, keys do not: {"a":[1,2]} is four values, the
        // object, the array and two numbers.
        if (++m_values > MaxJsonValues)
            return fail(QStringLiteral("JSON of more than %1 values").arg(MaxJsonValues));
        switch (current()) {
        case '{':
            // depth is the number of containers open around the value, so the outermost object
            // runs at depth 1. object() recognises top-level members by that; an object inside a
            // top-level array runs at depth 2 and records none.
            return object(depth + 1);
        case '[':
            return array(depth + 1, elements, items);
        case '"':
            return string();
        default:
            return scalar();
        }
    }

    bool object(int depth)
    {
        if (depth > MaxJsonDepth)
            return fail(QStringLiteral("JSON nested deeper than %1 levels").arg(MaxJsonDepth));
        ++m_pos;
        if (!more())
            return false;
        if (current() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            if (!more())
                return false;
            // Also stops a trailing comma: in {"a":1,} the comma is consumed and the loop meets }
            // where a key must stand.
            if (current() != '"') {
                notJson("a key is no string");
                return false;
            }
            Member member;
            member.key.start = m_pos;
            if (!string())
                return false;
            member.key.end = m_pos;
            if (!more())
                return false;
            if (current() != ':') {
                notJson("a colon is missing");
                return false;
            }
            ++m_pos;
            if (!more())
                return false;
            member.value.start = m_pos;
            // Element spans are collected for top-level members alone; deeper arrays get a null
            // list and are just walked. The key is compared at depth 1 only, since an "items"
            // further down has nothing to do with the feed's items.
            if (!value(depth, depth == 1 ? &member.elements : nullptr, depth == 1 && isItemsKey(member.key)))
                return false;
            member.value.end = m_pos;
            if (depth == 1)
                m_members.append(std::move(member));
            if (!separator('}'))
                return false;
            if (m_closed)
                return true;
        }
    }

    bool array(int depth, QList<Span>* elements, bool items)
    {
        if (depth > MaxJsonDepth)
            return fail(QStringLiteral("JSON nested deeper than %1 levels").arg(MaxJsonDepth));
        ++m_pos;
        if (!more())
            return false;
        if (current() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            if (!more())
                return false;
            Span element{m_pos, 0};
            if (!value(depth, nullptr))
                return false;
            element.end = m_pos;
            if (elements)
                elements->append(element);
            // Tested after the element has been walked: with a limit of 100 the 101st element ends
            // the walk. The flag lets the caller tell this refusal from broken JSON.
            if (items && m_maxItems >= 0 && ++m_items > m_maxItems) {
                m_tooManyItems = true;
                return fail(QStringLiteral("more than %1 items").arg(m_maxItems));
            }
            if (!separator(']'))
                return false;
            if (m_closed)
                return true;
        }
    }

    // After a member or an element: a comma (m_closed false) or the closing bracket (true).
    bool separator(char close)
    {
        if (!more())
            return false;
        m_closed = current() == close;
        if (m_closed || current() == ',') {
            ++m_pos;
            return true;
        }
        notJson(close == '}' ? "a comma or } is missing" : "a comma or ] is missing");
        return false;
    }

    // Expects to stand on the opening quote and leaves the position just past the closing one.
    bool string()
    {
        const qsizetype start = m_pos++;
        while (!atEnd()) {
            const char c = current();
            if (c == '"') {
                ++m_pos;
                return true;
            }
            m_pos += c == '\\' ? 2 : 1;
            if (m_pos - start - 1 > MaxJsonStringBytes)
                return fail(QStringLiteral("a JSON string of more than %1 bytes").arg(MaxJsonStringBytes));
        }
        cutShort();
        return false;
    }

    // A key that names the items; one with escapes or other bytes is left to the parser.
    bool isItemsKey(Span key) const
    {
        const QByteArrayView text = m_text.sliced(key.start, key.end - key.start);
        if (text == QByteArrayView("\"items\""))
            return true;
        if (text.size() > 64) // more than "items" written with escapes
            return false;
        QByteArray member = '{' + text.toByteArray() + ":0}";
        return QJsonDocument::fromJson(member).object().contains(QLatin1String("items"));
    }

    // Takes a run of characters that may form a number or a literal, without judging it: 1.5e+3
    // passes, and so does "tru", which the parser rejects later. An empty run means some other
    // character stands where a value belongs, as in [1,].
    bool scalar()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(current())) || current() == '-' ||
                            current() == '+' || current() == '.'))
            ++m_pos;
        if (m_pos > start)
            return true;
        notJson("illegal value");
        return false;
    }

    QByteArrayView m_text;
    const qsizetype m_maxItems;
    // Never reset, so the elements of repeated top-level "items" members add up against the limit.
    qsizetype m_items = 0;
    bool m_tooManyItems = false;
    qsizetype m_pos = 0;
    qint64 m_values = 0;
    bool m_object = false;
    bool m_array = false;
    // The last answer of separator(). Nested containers overwrite it, so it is valid only right
    // after separator() has returned true.
    bool m_closed = false;
    QList<Member> m_members;
    QString m_error;
};

// One value of the text read alone, wrapped in an array: the parser takes no bare scalar.
std::optional<QJsonValue> readPiece(QByteArrayView text, Span span, QString& error)
{
    QByteArray wrapped;
    wrapped.reserve(span.end - span.start + 2);
    wrapped.append('[').append(text.sliced(span.start, span.end - span.start)).append(']');
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser counts from the added bracket, so one is taken off before the span's start is
        // added: offset 3 in a piece starting at byte 40 is reported as byte 42.
        error = QStringLiteral("not JSON: %1 at byte %2")
                    .arg(parseError.errorString(), QString::number(span.start + std::max(parseError.offset - 1, 0)));
        return std::nullopt;
    }
    return document.array().at(0);
}

// Which of names the member's key is, as a lookup in the whole document's object would find it
// (the parser's strings and its lookups differ over a leading byte-order mark); empty for none.
std::optional<QString> memberName(QByteArrayView text, Span key, const QStringList& names, QString& error)
{
    QByteArray member;
    member.reserve(key.end - key.start + 4);
    member.append('{').append(text.sliced(key.start, key.end - key.start)).append(":0}");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(member, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not JSON: %1 at byte %2")
                    .arg(parseError.errorString(), QString::number(key.start + std::max(parseError.offset - 1, 0)));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    for (const QString& name : names) {
        if (object.contains(name))
            return name;
    }
    return QString();
}

// Every piece of a value that is not kept, read and dropped: the text must parse as a whole.
bool checkValue(QByteArrayView text, const Member& member, QString& error)
{
    if (text.at(member.value.start) != '[')
        return readPiece(text, member.value, error).has_value();
    for (const Span& element : member.elements) {
        if (!readPiece(text, element, error))
            return false;
    }
    return true;
}

} // namespace

// Decides by the first byte that is not white space, so the beginning of a download is enough.
// Empty input and bare scalars are no.
bool looksLikeJson(QByteArrayView head)
{
    for (const char c : withoutBom(head)) {
        if (!isJsonSpace(c))
            return c == '{' || c == '[';
    }
    return false;
}

JsonFeedResult jsonFeedToRss(const QByteArray& json, const QString& feedAddress, qsizetype maxItems)
{
    const QByteArrayView body = withoutBom(json);
    JsonOutline outline(body, maxItems);
    if (const QString why = outline.walk(); !why.isEmpty()) {
        JsonFeedResult result = refused(why);
        result.tooManyItems = outline.tooManyItems();
        return result;
    }
    if (!outline.isObject())
        return refused(outline.isArray() ? QStringLiteral("JSON is not an object")
                                         : QStringLiteral("not JSON: illegal value at byte 0"));

    // The members the channel reads, the last of a name winning as with the whole document; the
    // items are read one by one as they are written.
    static const QStringList kNames = {QStringLiteral("items"),       QStringLiteral("version"),
                                       QStringLiteral("title"),       QStringLiteral("home_page_url"),
                                       QStringLiteral("description"), QStringLiteral("icon"),
                                       QStringLiteral("favicon")};
    QJsonObject feed;
    // Points into the outline's member list, which no longer changes once walk() has returned; the
    // outline must stay alive until the items are written.
    const Member* items = nullptr;
    QString error;
    for (const Member& member : outline.members()) {
        const std::optional<QString> name = memberName(body, member.key, kNames, error);
        if (!name)
            return refused(error);
        if (*name == QLatin1String("items")) {
            // With two "items" members the earlier one loses, but it must still parse, because
            // broken JSON anywhere refuses the document. The one that remains is parsed while it
            // is written, or checked further down when it is no array.
            if (items && !checkValue(body, *items, error))
                return refused(error);
            items = &member;
        } else if (!name->isEmpty()) {
            const std::optional<QJsonValue> value = readPiece(body, member.value, error);
            if (!value)
                return refused(error);
            // insert() replaces an earlier value, which makes the last member of a name win.
            feed.insert(*name, *value);
        } else if (!checkValue(body, member, error)) {
            return refused(error);
        }
    }
    // Checked after the loop because the version may stand anywhere among the members. A version
    // that is no string reads as empty and is refused too.
    if (!stringOf(feed, QLatin1String("version")).startsWith(QLatin1String("https://jsonfeed.org/version/")))
        return refused(QStringLiteral("JSON without a jsonfeed version"));

    const QUrl base(feedAddress.trimmed());
    JsonFeedResult result;
    RssWriter rss(&result.rss);
    QXmlStreamWriter& xml = rss.xml();
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    const QString title = stringOf(feed, QLatin1String("title")).trimmed();
    const QString link = firstWebLink(base, {stringOf(feed, QLatin1String("home_page_url"))});
    rss.element(QStringLiteral("title"), title);
    rss.element(QStringLiteral("link"), link);
    rss.element(QStringLiteral("description"), stringOf(feed, QLatin1String("description")));
    const QString image =
        firstWebLink(base, {stringOf(feed, QLatin1String("icon")), stringOf(feed, QLatin1String("favicon"))});
    // An image needs an address, so without a usable icon or favicon the whole element is dropped.
    // Title and link repeat the channel's.
    if (!image.isEmpty()) {
        xml.writeStartElement(QStringLiteral("image"));
        rss.element(QStringLiteral("url"), image);
        rss.element(QStringLiteral("title"), title);
        rss.element(QStringLiteral("link"), link);
        xml.writeEndElement();
    }
    if (items && body.at(items->value.start) == '[') {
        for (const Span& element : items->elements) {
            const std::optional<QJsonValue> item = readPiece(body, element, error);
            // An item that fails to parse refuses the whole feed; the RSS written so far is
            // discarded with the local result.
            if (!item)
                return refused(error);
            // Elements that are no objects are skipped, though they must parse and count towards
            // the item limit: [1, {}] writes one item.
            if (item->isObject())
                writeItem(rss, item->toObject(), base);
        }
    } else if (items && !checkValue(body, *items, error)) {
        return refused(error);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // Set last, once all the pieces have parsed and the document is closed.
    result.ok = true;
    return result;
}
