#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class PasswordVault;

// What a channel's last download left for the next one: the server's ETag and Last-Modified,
// sent back as a conditional request, and the moment before which the server asked not to be
// asked again. Kept in data/validators.ini, one section per channel GUID, so the tree file and
// the item stores keep their own formats:
//
//   [{GUID}]
//   Address=<the address they were taken for>
//   Credentials=<protected fingerprint of the user name and password; missing without a user name>
//   ETag=<as the server sent it, quotes and W/ included>
//   Last-Modified=<as the server sent it>
//   NotBefore=<UTC, ISO 8601>
//
// Values are taken as written (no unquoting). The file is replaced atomically at every change;
// a missing, unreadable or oversized file reads as empty, which only means full downloads.
class HttpValidators
{
public:
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
    // A longer value (or one with a control character) is not kept: the next download is a full one.
    static constexpr qsizetype MaxValueLength = 4096;

    struct Entry
    {
        QString address;
        QString credentials;
        QByteArray etag;
        QByteArray lastModified;
        QDateTime notBefore; // UTC; invalid when the server asked for no wait

        bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty() && !notBefore.isValid(); }
        bool operator==(const Entry&) const = default;
    };

    static QString fileName() { return QStringLiteral("validators.ini"); }

    explicit HttpValidators(const QString& dataFolder);

    const QString& path() const { return m_path; }

    // The channel's entry as the file holds it now; empty when there is none.
    Entry entry(const QString& guid) const;
    // Writes the channel's section (an empty entry removes it). False when the file could not be
    // written or the entry holds a value that cannot be kept; the file then stays as it was.
    bool setEntry(const QString& guid, const Entry& entry);
    bool remove(const QString& guid) { return setEntry(guid, {}); }

    // The channel's "not before" moment, held to latest (now plus the longest wait an answer
    // may ask for). A moment stored further ahead came from a clock set back since: it is
    // replaced in the file by latest, so the wait ends then even while the clock stays behind.
    QDateTime notBeforeHeldTo(const QString& guid, const QDateTime& latest);

    // A channel's section goes with its store; nothing is written when there is no file or no section.
    static bool removeChannel(const QString& dataFolder, const QString& guid);

    // The credentials as an entry keeps them: a protected digest, never the password. Empty without
    // a user name (nothing is sent then); nothing when they cannot be protected.
    static std::optional<QString> credentialsFingerprint(const QString& userName, const QString& password,
                                                         const PasswordVault& vault);
    // The entry was taken for this address and these credentials.
    static bool takenFor(const Entry& entry, const QString& address, const QString& userName, const QString& password,
                         const PasswordVault& vault);

private:
    void refresh() const;

    QString m_path;
    // The file's sections in their order, parsed again whenever its bytes differ from the ones
    // read last (a time stamp of the file can stay the same over two quick writes).
    mutable std::vector<std::pair<QString, Entry>> m_entries;
    mutable QByteArray m_bytes;
    mutable bool m_loaded = false;
};
