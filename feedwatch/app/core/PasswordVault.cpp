/*
 * Turns passwords into prefixed text for storage and back again. PasswordVault handles empty and
 * unprotected text itself and passes the rest to sealText() or openText(), which exist once for
 * Windows, using the system's data protection, and once for other systems, using libsodium with a
 * key file. That key file is made when the first password is sealed, never when one is opened.
 * Failures come up as nullopt and reach the caller as an empty string with *ok false.
 */
#include "PasswordVault.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

#ifdef _WIN32
#include <windows.h>
// wincrypt.h after windows.h
#include <wincrypt.h>
#ifdef _MSC_VER
#pragma comment(lib, "crypt32")
#endif
#else
#include <QTemporaryFile>

#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cstring>
#endif

namespace {

// The prefixes tell protected text from a plain password of an older file. Both are known
// everywhere, so text protected on the other system is never taken for a plain password.
const QLatin1StringView sodiumPrefix("sbx1:");
const QLatin1StringView windowsPrefix("dpapi1:");

// URL-safe base64 without padding: letters, digits, '-' and '_' only, nothing to escape.
constexpr auto base64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

std::optional<QByteArray> decodePayload(const QString& text, QLatin1StringView prefix)
{
    if (!text.startsWith(prefix))
        return std::nullopt;
    const QByteArray encoded = QStringView(text).mid(prefix.size()).toLatin1();
    // Decoding stops at the first character outside the alphabet, so damaged text is refused
    // rather than decoded in part.
    auto decoded = QByteArray::fromBase64Encoding(encoded, base64Options | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

// Pass the array that holds the secret, not a shared copy: data() detaches a shared array, and
// only the new copy would be cleared.
void wipe(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
#ifdef _WIN32
    SecureZeroMemory(bytes.data(), size_t(bytes.size()));
#else
    sodium_memzero(bytes.data(), size_t(bytes.size()));
#endif
}

void report(bool* ok, bool value)
{
    if (ok)
        *ok = value;
}

#ifdef _WIN32

// Windows ties the result to the user's account and keeps the keys itself, so the key file path
// goes unused.
std::optional<QString> sealText(const QString& plain, const QString&)
{
    QByteArray message = plain.toUtf8();
    DATA_BLOB in{DWORD(message.size()), reinterpret_cast<BYTE*>(message.data())};
    DATA_BLOB out{};
    // With the UI forbidden, the call fails instead of showing a prompt.
    const bool done = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    wipe(message);
    if (!done)
        return std::nullopt;
    // The system allocated the output, so it is copied first and then released with LocalFree().
    const QByteArray blob(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return windowsPrefix + QString::fromLatin1(blob.toBase64(base64Options));
}

std::optional<QString> openText(const QString& text, const QString&)
{
    std::optional<QByteArray> blob = decodePayload(text, windowsPrefix);
    if (!blob || blob->isEmpty())
        return std::nullopt;
    DATA_BLOB in{DWORD(blob->size()), reinterpret_cast<BYTE*>(blob->data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QString plain = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    // LocalFree() does not clear memory, so the plain text is overwritten before it is released.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

#else

bool sodiumReady()
{
    // The static runs sodium_init() once. It returns 1 when the library was already set up, so
    // only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The destructor clears the key on each way out of the function that declares it, early returns
// included.
struct SecretKey
{
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
    ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// The key file holds exactly the key's bytes; anything else is no key.
bool loadKey(const QString& path, SecretKey& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than the key is asked for, so that a longer file shows: with a 32-byte key, a
    // 33-byte file reads as 33 and is refused.
    std::array<char, crypto_secretbox_KEYBYTES + 1> buffer{};
    const qint64 read = file.read(buffer.data(), qint64(buffer.size()));
    const bool whole = read == qint64(key.bytes.size());
    if (whole)
        std::memcpy(key.bytes.data(), buffer.data(), key.bytes.size());
    sodium_memzero(buffer.data(), buffer.size());
    return whole;
}

// Missing folders are made one by one, each for the user alone.
bool makePrivateFolders(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    const QString parent = info.absolutePath();
    // The recursion climbs to the nearest existing folder; at the root, which is its own parent,
    // it stops.
    if (parent != info.absoluteFilePath() && !makePrivateFolders(parent))
        return false;
    // If another process makes the folder first, mkdir() fails but the folder is there, which is
    // enough.
    return QDir().mkdir(info.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(path).isDir();
}

// A fresh random key, written to a private temporary file and moved into place without
// replacing a key file that appeared meanwhile (that one wins and is used).
bool createKey(const QString& path, SecretKey& key)
{
    const QFileInfo info(path);
    if (!makePrivateFolders(info.absolutePath()))
        return false;
    // Lying beside the key file, the temporary file can be renamed without crossing file systems.
    QTemporaryFile file(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!file.open()) // QTemporaryFile makes the file with mode 0600
        return false;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    const qint64 size = qint64(key.bytes.size());
    // The key must be on disk before it gets its final name, or a crash could leave a key file
    // without its bytes.
    if (file.write(reinterpret_cast<const char*>(key.bytes.data()), size) != size || !file.flush() ||
        ::fsync(file.handle()) != 0)
        return false;
    if (file.rename(info.absoluteFilePath())) {
        // The object now stands for the key file itself, and its destructor would delete it.
        file.setAutoRemove(false);
        return true;
    }
    return loadKey(path, key);
}

std::optional<QString> sealText(const QString& plain, const QString& keyFilePath)
{
    SecretKey key;
    if (!sodiumReady())
        return std::nullopt;
    // A key file that is there but unusable is never replaced: that would lose every password
    // it protects.
    if (!loadKey(keyFilePath, key) && (QFileInfo::exists(keyFilePath) || !createKey(keyFilePath, key)))
        return std::nullopt;

    QByteArray message = plain.toUtf8();
    // Laid out as nonce, tag and encrypted text: 24 + 16 + 3 = 43 bytes for "abc", which base64
    // turns into 58 characters after the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // Each text needs a fresh nonce, since repeating one under the same key would break the
    // encryption. It is no secret and is stored in front for openText().
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    const int sealed = crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                                             reinterpret_cast<const unsigned char*>(message.constData()),
                                             quint64(message.size()), nonce, key.bytes.data());
    // Wiped before the result is looked at, so a failure leaves no plain copy here either.
    wipe(message);
    if (sealed != 0)
        return std::nullopt;
    return sodiumPrefix + QString::fromLatin1(box.toBase64(base64Options));
}

std::optional<QString> openText(const QString& text, const QString& keyFilePath)
{
    const std::optional<QByteArray> box = decodePayload(text, sodiumPrefix);
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter would make the message size below negative.
    if (!box || box->size() < overhead)
        return std::nullopt;
    SecretKey key;
    if (!sodiumReady() || !loadKey(keyFilePath, key))
        return std::nullopt;

    const auto* nonce = reinterpret_cast<const unsigned char*>(box->constData());
    QByteArray message(box->size() - overhead, Qt::Uninitialized);
    // The tag is checked first, so a wrong key or altered text gives nullopt instead of garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box->size() - crypto_secretbox_NONCEBYTES), nonce, key.bytes.data()) != 0)
        return std::nullopt;
    const QString plain = QString::fromUtf8(message);
    wipe(message);
    return plain;
}

#endif

} // namespace

PasswordVault::PasswordVault(const QString& keyFilePath)
    : m_keyFilePath(keyFilePath)
{
}

QString PasswordVault::protect(const QString& plain, bool* ok) const
{
    // An empty password stays empty and causes no key file to be made.
    if (plain.isEmpty()) {
        report(ok, true);
        return QString();
    }
    const std::optional<QString> sealed = sealText(plain, m_keyFilePath);
    // On failure the result is empty too, so only *ok tells it from an empty password.
    report(ok, sealed.has_value());
    return sealed.value_or(QString());
}

QString PasswordVault::unprotect(const QString& text, bool* ok) const
{
    if (!isProtected(text)) {
        report(ok, true);
        return text;
    }
    // Text with the other system's prefix also comes here and fails in decodePayload(), so it is
    // not handed out as a password.
    const std::optional<QString> plain = openText(text, m_keyFilePath);
    report(ok, plain.has_value());
    return plain.value_or(QString());
}

bool PasswordVault::isProtected(const QString& text)
{
    return text.startsWith(sodiumPrefix) || text.startsWith(windowsPrefix);
}

// Only names the path, such as ~/.config/Newsling/password.key on Linux; nothing is created here.
QString PasswordVault::defaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Newsling/password.key");
}
