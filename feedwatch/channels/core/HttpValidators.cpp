/*
 * Keeps, for each channel GUID, the HTTP validators and a not-before time in a sectioned text file
 * in the data folder. Reading and changing an entry both start with refresh, which rereads the
 * file but parses it only when its bytes differ from those last seen. A change is made on a copy,
 * written out, and taken into memory only once the save has succeeded. An entry also records the
 * address and a protected digest of the login it was fetched with; credentialsFingerprint makes
 * that digest and takenFor checks it.
 */
#include "HttpValidators.h"

#include "PasswordVault.h"
#include "SaveFileCommit.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

const QLatin1String kAddress("Address");
const QLatin1String kCredentials("Credentials");
const QLatin1String kEtag("ETag");
const QLatin1String kLastModified("Last-Modified");
const QLatin1String kNotBefore("NotBefore");

// A line break inside a value would start a new line in the file, which parse would read as a key
// or a section of its own. Empty text passes.
bool storable(QStringView text)
{
    if (text.size() > HttpValidators::MaxValueLength)
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Header values are bytes; the file is UTF-8 text, so they travel as Latin-1 characters.
QString headerText(const QByteArray& value)
{
    return QString::fromLatin1(value);
}

// Latin-1 maps each byte to one character and back, so nothing is lost: byte 0xE9 becomes U+00E9,
// stands in the file as the two bytes C3 A9, and comes back as 0xE9.
QByteArray headerBytes(const QString& text)
{
    return text.toLatin1();
}

bool sameGuid(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::vector<std::pair<QString, HttpValidators::Entry>> parse(const QByteArray& bytes)
{
    std::vector<std::pair<QString, HttpValidators::Entry>> entries;
    HttpValidators::Entry* current = nullptr;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        // Trimming also takes off the carriage return that serialise writes before each line feed.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString guid = line.mid(1, line.size() - 2).trimmed();
            auto found =
                std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return sameGuid(e.first, guid); });
            // A repeated section continues the earlier entry, and its later values win.
            // emplace_back may move the entries, but current is set anew from its result, so it
            // does not point at the old storage.
            current =
                found != entries.end() ? &found->second : &entries.emplace_back(guid, HttpValidators::Entry{}).second;
            continue;
        }
        // Split at the first equals sign only, as a value may hold more: ETag="a=b" gives the key
        // ETag and the value "a=b" with its quotes.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines before the first section, and lines without a key, are passed over.
        if (!current || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key.compare(kAddress, Qt::CaseInsensitive) == 0)
            current->address = value;
        else if (key.compare(kCredentials, Qt::CaseInsensitive) == 0)
            current->credentials = value;
        else if (key.compare(kEtag, Qt::CaseInsensitive) == 0)
            current->etag = headerBytes(value);
        else if (key.compare(kLastModified, Qt::CaseInsensitive) == 0)
            current->lastModified = headerBytes(value);
        else if (key.compare(kNotBefore, Qt::CaseInsensitive) == 0)
            current->notBefore = QDateTime::fromString(value, Qt::ISODate).toUTC();
    }
    // Sections without anything to send or honour are as good as none.
    std::erase_if(entries, [](const auto& e) { return e.second.isEmpty(); });
    return entries;
}

QByteArray serialise(const std::vector<std::pair<QString, HttpValidators::Entry>>& entries)
{
    QByteArray bytes;
    const auto line = [&bytes](QLatin1String key, const QString& value) {
        // An empty value gets no line; parse then leaves the field at its empty default, so the
        // round trip agrees.
        if (!value.isEmpty())
            bytes += key.latin1() + QByteArray("=") + value.toUtf8() + "\r\n";
    };
    for (const auto& [guid, entry] : entries) {
        if (!bytes.isEmpty())
            bytes += "\r\n";
        bytes += '[' + guid.toUtf8() + "]\r\n";
        line(kAddress, entry.address);
        line(kCredentials, entry.credentials);
        line(kEtag, headerText(entry.etag));
        line(kLastModified, headerText(entry.lastModified));
        // This format keeps whole seconds, so milliseconds do not survive a write and a read.
        if (entry.notBefore.isValid())
            line(kNotBefore, entry.notBefore.toUTC().toString(Qt::ISODate));
    }
    return bytes;
}

// A digest, so not even the protected text holds the password itself.
QString credentialsDigest(const QString& userName, const QString& password)
{
    // The zero character separates the two parts, so that user "ab" with password "c" and user "a"
    // with password "bc" give different digests.
    const QByteArray bytes = (userName + QChar(0) + password).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

HttpValidators::HttpValidators(const QString& dataFolder)
    : m_path(QDir(dataFolder).filePath(fileName()))
{
}

void HttpValidators::refresh() const
{
    QByteArray bytes;
    QFile file(m_path);
    // A missing, unreadable or too large file counts as empty. One byte more than the limit is
    // asked for, so a file that grows after the size check is still noticed below.
    if (file.open(QIODevice::ReadOnly) && file.size() <= MaxFileSize)
        bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        bytes.clear();
    // m_loaded makes the first call go through even when the file is empty and so equals the
    // initial bytes.
    if (m_loaded && bytes == m_bytes)
        return;
    m_loaded = true;
    m_bytes = bytes;
    m_entries = parse(bytes);
}

HttpValidators::Entry HttpValidators::entry(const QString& guid) const
{
    refresh();
    for (const auto& [key, entry] : m_entries) {
        if (sameGuid(key, guid))
            return entry;
    }
    return {};
}

bool HttpValidators::setEntry(const QString& guid, const Entry& entry)
{
    // The GUID becomes the section header, so it has a stricter test than the values: it may be
    // neither empty nor hold a closing bracket.
    if (guid.isEmpty() || !storable(guid) || guid.contains(QLatin1Char(']')))
        return false;
    Entry kept = entry;
    // An unstorable validator is dropped and the rest kept, whereas an unstorable address or
    // credentials text refuses the whole entry, as takenFor could not judge it without them. An
    // entry left empty skips that test, since it only removes.
    if (!storable(headerText(kept.etag)))
        kept.etag.clear();
    if (!storable(headerText(kept.lastModified)))
        kept.lastModified.clear();
    if (!kept.isEmpty() && (!storable(kept.address) || !storable(kept.credentials)))
        return false;

    // Picks up what was written to the file since the last read, so the save below does not undo
    // it.
    refresh();
    // Worked on as a copy, so that after a failed save the memory still matches the file.
    auto entries = m_entries;
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return sameGuid(e.first, guid); });
    if (kept.isEmpty()) {
        if (found == entries.end())
            return true; // nothing to remove: the file is not written
        entries.erase(found);
    } else if (found != entries.end()) {
        // An unchanged entry costs no write.
        if (found->second == kept)
            return true;
        found->second = kept;
    } else {
        entries.emplace_back(guid, kept);
    }
    QByteArray bytes = serialise(entries);
    if (!SaveBytesToFile(m_path, bytes))
        return false;
    m_entries = std::move(entries);
    // These are the bytes just written, so the next refresh finds them equal and skips the
    // parsing.
    m_bytes = std::move(bytes);
    return true;
}

QDateTime HttpValidators::notBeforeHeldTo(const QString& guid, const QDateTime& latest)
{
    Entry held = entry(guid);
    // With latest at 12:00, a held time of 15:00 becomes 12:00 and is stored, while 11:00 or no
    // time at all comes back unchanged.
    if (held.notBefore.isValid() && held.notBefore > latest) {
        held.notBefore = QDateTime::fromSecsSinceEpoch(latest.toSecsSinceEpoch(), Qt::UTC); // as the file keeps it
        setEntry(guid, held); // a file that cannot be written holds it to latest all the same
    }
    return held.notBefore;
}

bool HttpValidators::removeChannel(const QString& dataFolder, const QString& guid)
{
    HttpValidators validators(dataFolder);
    return validators.remove(guid);
}

// Three outcomes to tell apart: empty text when there is no user name, the protected digest, and
// no value when the vault could not protect it.
std::optional<QString> HttpValidators::credentialsFingerprint(const QString& userName, const QString& password,
                                                              const PasswordVault& vault)
{
    if (userName.isEmpty())
        return QString();
    bool ok = false;
    const QString stored = vault.protect(credentialsDigest(userName, password), &ok);
    return ok ? std::optional<QString>(stored) : std::nullopt;
}

bool HttpValidators::takenFor(const Entry& entry, const QString& address, const QString& userName,
                              const QString& password, const PasswordVault& vault)
{
    if (entry.address != address)
        return false;
    // Without a user name the entry fits only if it too was stored without credentials; the test
    // below covers the opposite case.
    if (userName.isEmpty())
        return entry.credentials.isEmpty();
    if (entry.credentials.isEmpty())
        return false;
    bool ok = false;
    // The stored text is opened and its digest compared with one computed from the current login.
    // Text that the vault cannot open counts as taken for another login.
    const QString digest = vault.unprotect(entry.credentials, &ok);
    return ok && digest == credentialsDigest(userName, password);
}
