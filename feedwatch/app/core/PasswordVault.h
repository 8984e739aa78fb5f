#pragma once

#include <QString>

// The stored form of passwords (proxy password, channel passwords): protected for the current
// user, as text that needs no escaping in an INI value or XML and tells itself from a plain
// value by its prefix. On Windows the system's per-user data protection does it; elsewhere
// libsodium's secretbox with a random per-user key kept in a file only the user can read.
// Nothing here ever logs a password.
class PasswordVault
{
public:
    // keyFilePath is used where there is no system protection; the file is made on the first
    // protect() (mode 0600, missing folders 0700), never by unprotect().
    explicit PasswordVault(const QString& keyFilePath = defaultKeyFilePath());

    // The protected text; the empty password gives the empty text. On failure (no key can be
    // read or made) it gives the empty text and sets *ok to false.
    QString protect(const QString& plain, bool* ok = nullptr) const;

    // The plain password. Text without a protection prefix is a plain value written by an
    // older version and comes back as it is. Protected text that cannot be opened (another
    // user's or a lost key, damaged or cut text) gives the empty string and *ok false.
    QString unprotect(const QString& text, bool* ok = nullptr) const;

    static bool isProtected(const QString& text);

    // The user's config folder + "/Newsling/password.key".
    static QString defaultKeyFilePath();

    const QString& keyFilePath() const { return m_keyFilePath; }

private:
    QString m_keyFilePath;
};
