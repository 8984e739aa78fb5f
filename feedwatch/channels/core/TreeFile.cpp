#include "TreeFile.h"

#include "DateTimeText.h"
#include "FeedAddress.h"
#include "PasswordVault.h"
#include "QuietXmlErrors.h"
#include "SaveFileCommit.h"
#include "TextRoutines.h"
#include "TreeEscapes.h"
#include "UpdateInterval.h"
#include "XmlDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// ---- writing ----

const QLatin1String crlf("\r\n");

// Counts what a QString would receive, for the size of a file not written.
struct CharCount
{
    qint64 chars = 0;
    CharCount& operator+=(QLatin1String text)
    {
        chars += text.size();
        return *this;
    }
    CharCount& operator+=(const QString& text)
    {
        chars += text.size();
        return *this;
    }
    CharCount& operator+=(char16_t)
    {
        ++chars;
        return *this;
    }
};

template <typename Out> void appendLine(Out& out, QLatin1String line)
{
    out += line;
    out += crlf;
}

// Two spaces, the element, the value with character references, CR LF.
template <typename Out> void appendElement(Out& out, QLatin1String tag, const QString& value)
{
    out += QLatin1String("  <");
    out += tag;
    out += u'>';
    out += escapes::xmlText(value);
    out += QLatin1String("</");
    out += tag;
    out += u'>';
    out += crlf;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QByteArray utf16LeWithBom(const QString& text)
{
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFE);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

// ---- reading ----

bool isElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

xmlNode* firstChildElement(const xmlNode* parent)
{
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return child;
    }
    return nullptr;
}

xmlNode* nextNodeElement(xmlNode* from)
{
    for (xmlNode* node = from; node; node = node->next) {
        if (isElement(node, "node"))
            return node;
    }
    return nullptr;
}

// Text and CDATA children only: a reference to an entity declared in a DOCTYPE is not expanded,
// since the file never needs one and an expansion can grow without bound.
QString textOf(const xmlNode* element)
{
    if (!element)
        return {};
    QByteArray text;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    }
    return QString::fromUtf8(text);
}

// A number within min..max; anything else reads as absent (as in the settings).
std::optional<int> boundedNumber(const QString& text, int min, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// The children a node element may carry; the first element of each name counts.
enum Field {
    Name,
    Type,
    Parent,
    Url,
    Link,
    Image,
    Copyright,
    Description,
    Username,
    Guid,
    Password,
    Alerts,
    Enabled,
    Lastbuild,
    Lastupdate,
    KeepDays,
    KeepCap,
    UpdateIntervalField,
    FieldCount
};
constexpr std::array<const char*, FieldCount> fieldNames = {
    "name", "type",     "parent", "url",     "link",      "image",      "copyright", "description", "username",
    "GUID", "password", "alerts", "enabled", "lastbuild", "lastupdate", "keepDays",  "keepCap",     "updateinterval"};

class NodeFields
{
public:
    explicit NodeFields(const xmlNode* element)
    {
        m_elements.fill(nullptr);
        for (const xmlNode* child = element->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            for (int f = 0; f < FieldCount; ++f) {
                if (!m_elements[f] && isElement(child, fieldNames[f])) {
                    m_elements[f] = child;
                    break;
                }
            }
        }
    }
    QString text(Field field) const { return textOf(m_elements[field]); }

private:
    std::array<const xmlNode*, FieldCount> m_elements;
};

// Tree order of the nodes made so far. Files written by save arrive in tree order: each new
// node's parent lies on the path from the root to the last node, so the node is appended and
// that path kept as a stack, in constant time per node however deep the tree. A node that
// arrives out of order makes the order be walked again when it is next asked for.
class MadeNodes
{
public:
    explicit MadeNodes(ChannelTree& tree)
        : m_tree(tree)
    {
        rebuild();
    }

    ChannelNode* at(int treeIndex)
    {
        if (m_stale)
            rebuild();
        return treeIndex >= 0 && treeIndex < static_cast<int>(m_order.size()) ? m_order[size_t(treeIndex)] : nullptr;
    }

    void added(ChannelNode* node)
    {
        const auto onPath = m_pathIndex.find(node->parent());
        if (m_stale || onPath == m_pathIndex.end()) {
            m_stale = true;
            return;
        }
        while (m_path.size() > onPath->second + 1) {
            m_pathIndex.erase(m_path.back());
            m_path.pop_back();
        }
        push(node);
        m_order.push_back(node);
    }

private:
    void push(ChannelNode* node)
    {
        m_pathIndex[node] = m_path.size();
        m_path.push_back(node);
    }

    void rebuild()
    {
        m_order = m_tree.treeOrder();
        m_path.clear();
        m_pathIndex.clear();
        for (ChannelNode* node = m_tree.root(); node;
             node = node->childCount() ? node->children().back().get() : nullptr)
            push(node);
        m_stale = false;
    }

    ChannelTree& m_tree;
    std::vector<ChannelNode*> m_order;
    std::vector<ChannelNode*> m_path;
    std::unordered_map<const ChannelNode*, size_t> m_pathIndex;
    bool m_stale = false;
};

TreeLoadResult broken(ChannelTree& tree, const QString& why)
{
    tree.clear();
    return {false, why, {}};
}

TreeLoadResult beyondLimit(ChannelTree& tree, const QString& why, const QString& limitText)
{
    tree.clear();
    return {false, why, limitText};
}

TreeLoadResult tooLarge(ChannelTree& tree, qint64 size)
{
    return beyondLimit(tree, QStringLiteral("file of %1 bytes, more than %2").arg(size).arg(TreeFile::MaxFileSize),
                       QStringLiteral("plik jest większy niż %1 MB").arg(TreeFile::MaxFileSize / (1024 * 1024)));
}

QString where(int elementNumber, const xmlNode* element)
{
    return QStringLiteral("node element %1 (line %2)").arg(elementNumber).arg(xmlGetLineNo(element));
}

} // namespace

TreeFile::TreeFile(const PasswordVault& vault, const QLocale& locale)
    : m_vault(vault)
    , m_locale(locale)
{
}

namespace {

template <typename Out>
void writeTree(Out& out, const ChannelTree& tree, const TreeAddition& addition, const PasswordVault& vault,
               const DateTimeText& dateTimeText)
{
    appendLine(out, QLatin1String("<?xml version=\"1.0\"?>"));
    appendLine(out, QLatin1String("<tree>"));
    appendLine(out, QLatin1String("<treenodes name=\"tvChannels\">"));

    // Depth-first with an explicit stack: each node before its children, children in order, and
    // the addition's nodes after the last child of their parent.
    std::vector<std::pair<const ChannelNode*, int>> pending{{tree.root(), -1}};
    int treeIndex = 0;
    while (!pending.empty()) {
        const auto [node, parentIndex] = pending.back();
        pending.pop_back();
        const int index = treeIndex++;
        if (node == addition.parent && addition.children) {
            const auto& added = addition.children->children();
            for (auto it = added.rbegin(); it != added.rend(); ++it)
                pending.emplace_back(it->get(), index);
        }
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            pending.emplace_back(it->get(), index);

        appendLine(out, QLatin1String("<node>"));
        appendElement(out, QLatin1String("name"), node->name);
        if (!node->isChannel()) {
            appendElement(out, QLatin1String("type"), QStringLiteral("0"));
            if (parentIndex >= 0)
                appendElement(out, QLatin1String("parent"), QString::number(parentIndex));
            appendLine(out, QLatin1String("</node>"));
            out += crlf;
            continue;
        }
        static const TtvChannel noRecord;
        const TtvChannel* record = node->record() ? node->record() : &noRecord;
        appendElement(out, QLatin1String("type"), QStringLiteral("1"));
        appendElement(out, QLatin1String("parent"), QString::number(parentIndex));
        // A password belongs in its own element, protected, never in the clear in an address.
        appendElement(out, QLatin1String("url"), escapes::addressEscape(feedaddress::withoutPassword(record->url)));
        appendElement(out, QLatin1String("link"), escapes::addressEscape(feedaddress::withoutPassword(record->link)));
        appendElement(out, QLatin1String("image"), escapes::addressEscape(feedaddress::withoutPassword(record->image)));
        appendElement(out, QLatin1String("copyright"), escapes::textEscape(record->copyright));
        appendElement(out, QLatin1String("description"), escapes::textEscape(record->description));
        appendElement(out, QLatin1String("username"), escapes::textEscape(record->username));
        appendElement(out, QLatin1String("GUID"), record->GUID);
        // Nothing to protect in an empty password; it reads back empty either way. A password
        // that could not be opened is kept as stored until the user types a new one.
        appendElement(out, QLatin1String("password"),
                      !record->password.isEmpty() ? vault.protect(record->password) : record->unreadablePassword);
        appendElement(out, QLatin1String("alerts"), flagText(record->alerts));
        appendElement(out, QLatin1String("enabled"), flagText(record->enabled));
        appendElement(out, QLatin1String("lastbuild"), record->lastbuild);
        appendElement(out, QLatin1String("lastupdate"), dateTimeText.toText(record->lastupdate));
        // Only where the channel has its own: a file without them reads and writes as before.
        if (record->keepDays)
            appendElement(out, QLatin1String("keepDays"), QString::number(*record->keepDays));
        if (record->keepCap)
            appendElement(out, QLatin1String("keepCap"), QString::number(*record->keepCap));
        if (record->updateInterval > 0)
            appendElement(out, QLatin1String("updateinterval"), QString::number(record->updateInterval));
        appendLine(out, QLatin1String("</node>"));
    }

    appendLine(out, QLatin1String("</treenodes>"));
    appendLine(out, QLatin1String("</tree>"));
}

} // namespace

QByteArray TreeFile::serialize(const ChannelTree& tree) const
{
    QString out;
    out.reserve(1024);
    writeTree(out, tree, {}, m_vault, DateTimeText(m_locale));
    return utf16LeWithBom(out);
}

qint64 TreeFile::serializedSize(const ChannelTree& tree, const TreeAddition& addition) const
{
    CharCount count;
    writeTree(count, tree, addition, m_vault, DateTimeText(m_locale));
    return 2 + 2 * count.chars;
}

bool TreeFile::fits(const ChannelTree& tree, const TreeAddition& addition) const
{
    return serializedSize(tree, addition) <= MaxFileSize;
}

bool TreeFile::fitsWithChannel(const ChannelTree& tree, const ChannelNode* parent, const QString& name,
                               const TtvChannel& record) const
{
    ChannelTree added;
    added.addChannel(added.root(), name, std::make_unique<TtvChannel>(record));
    return fits(tree, {parent, added.root()});
}

bool TreeFile::save(const QString& path, const ChannelTree& tree) const
{
    // A file the next start would refuse would cost the user the whole list: the old one stays.
    const QByteArray bytes = serialize(tree);
    return bytes.size() <= MaxFileSize && SaveBytesToFile(path, bytes);
}

TreeLoadResult TreeFile::load(const QString& path, ChannelTree& tree, const std::function<void()>& perNode) const
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return broken(tree, QStringLiteral("cannot open %1").arg(path));
    if (file.size() > MaxFileSize)
        return tooLarge(tree, file.size());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return broken(tree, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return read(bytes, tree, perNode);
}

TreeLoadResult TreeFile::read(const QByteArray& bytes, ChannelTree& tree, const std::function<void()>& perNode) const
{
    tree.clear();
    if (bytes.size() > MaxFileSize)
        return tooLarge(tree, bytes.size());

    QuietXmlErrors();
    // No network, no DTD loading and no entity substitution: the file cannot reach outside.
    // libxml2's own size limits are off ("huge"): past 10 MB they refuse some well-formed files
    // depending on where its buffers end; MaxFileSize bounds the work instead.
    const xml::ParserContextPtr context(xmlNewParserCtxt());
    if (!context)
        return broken(tree, QStringLiteral("out of memory"));
    const xml::DocPtr doc(
        xmlCtxtReadMemory(context.get(), bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        return broken(tree, error && error->message ? QStringLiteral("not well-formed XML (line %1): %2")
                                                          .arg(error->line)
                                                          .arg(QString::fromUtf8(error->message).trimmed())
                                                    : QStringLiteral("not well-formed XML"));
    }
    const xmlNode* documentElement = xmlDocGetRootElement(doc.get());
    if (!documentElement)
        return broken(tree, QStringLiteral("no document element"));

    const DateTimeText dateTimeText(m_locale);
    MadeNodes made(tree);
    std::unordered_map<const ChannelNode*, int> depthOf{{tree.root(), 0}};
    const xmlNode* treenodes = firstChildElement(documentElement);
    int elementNumber = 0;
    for (xmlNode* element = treenodes ? nextNodeElement(treenodes->children) : nullptr; element;
         element = nextNodeElement(element->next)) {
        ++elementNumber;
        if (perNode)
            perNode();
        const NodeFields fields(element);
        const QString name = fields.text(Name);
        const QString parentText = fields.text(Parent);
        if (parentText.isEmpty()) {
            tree.root()->name = name;
            continue;
        }
        bool parentOk = false;
        const int parentIndex = parentText.toInt(&parentOk, 10);
        if (!parentOk)
            return broken(tree, where(elementNumber, element) + QStringLiteral(": parent is not a number"));
        ChannelNode* parent = made.at(parentIndex);
        if (!parent)
            return broken(tree,
                          where(elementNumber, element) + QStringLiteral(": parent %1 names no node").arg(parentIndex));
        const int depth = depthOf.at(parent) + 1;
        if (depth > MaxDepth)
            return beyondLimit(tree, where(elementNumber, element) + QStringLiteral(": deeper than %1").arg(MaxDepth),
                               QStringLiteral("grupy są w nim zagnieżdżone na ponad %1 poziomach").arg(MaxDepth));
        bool typeOk = false;
        const int type = fields.text(Type).toInt(&typeOk, 10);
        if (!typeOk)
            return broken(tree, where(elementNumber, element) + QStringLiteral(": type is not a number"));

        if (type == 0) {
            ChannelNode* group = tree.addGroup(parent, name);
            depthOf.emplace(group, depth);
            made.added(group);
        } else if (type == 1) {
            auto record = std::make_unique<TtvChannel>();
            record->url = escapes::addressUnescape(fields.text(Url));
            record->link = escapes::addressUnescape(fields.text(Link));
            record->image = escapes::addressUnescape(fields.text(Image));
            record->description = escapes::textUnescape(fields.text(Description));
            record->username = escapes::textUnescape(fields.text(Username));
            record->copyright = escapes::textUnescape(fields.text(Copyright));
            const QString password = fields.text(Password);
            if (PasswordVault::isProtected(password)) {
                bool opened = false;
                record->password = m_vault.unprotect(password, &opened);
                if (!opened)
                    record->unreadablePassword = password;
            } else {
                record->password = escapes::textUnescape(password);
            }
            record->GUID = fields.text(Guid).left(38);
            record->alerts = text::textToFlag(fields.text(Alerts));
            record->lastbuild = fields.text(Lastbuild);
            record->lastupdate = dateTimeText.fromText(fields.text(Lastupdate));
            record->enabled = text::textToFlag(fields.text(Enabled));
            record->keepDays = boundedNumber(fields.text(KeepDays), TtvChannel::KeepAlways, TtvChannel::MaxKeepDays);
            record->keepCap = boundedNumber(fields.text(KeepCap), 1, TtvChannel::MaxKeepCap);
            // Missing or not a number: as the settings say.
            record->updateInterval = updateinterval::held(fields.text(UpdateIntervalField).toInt());
            // An address with a password in it, from an older file: the password moves to its element.
            if (const feedaddress::Credentials written = feedaddress::takeCredentials(record->url); written.found) {
                record->url = written.address;
                record->username = written.userName;
                record->password = written.password;
                record->unreadablePassword.clear();
            }
            ChannelNode* channel = tree.addChannel(parent, name, std::move(record));
            depthOf.emplace(channel, depth);
            made.added(channel);
        }
        // Any other type makes no node and takes no tree index.
    }
    return {};
}

bool TreeRecovery::moveBrokenTreeAside(const QString& treePath, const QString& emptyTreePath)
{
    const QString aside = treePath + QStringLiteral(".broken");
    if (QFileInfo::exists(treePath)) {
        QFile::remove(aside);
        QFile::rename(treePath, aside);
    }
    return QFile::copy(emptyTreePath, treePath);
}
