// The password vault's stored values: any text decodes without harm, a password protected reads
// back as it was, and protected text opens to its own password or not at all.
//
// Input: a stored value as a settings or tree file holds it; also taken as a password.
#include "FuzzSupport.h"
#include "PasswordVault.h"

#include <QByteArray>

namespace {

const PasswordVault& vault()
{
    static const PasswordVault instance(fuzz::folder().filePath(QStringLiteral("password.key")));
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const PasswordVault& v = vault();

    // Decoding: text without a prefix is a plain value and comes back as it is.
    bool ok = false;
    const QString decoded = v.unprotect(text, &ok);
    if (!PasswordVault::isProtected(text) && (!ok || decoded != text))
        fuzz::broken("a plain value does not come back as it is");
    if (PasswordVault::isProtected(text) && !ok && !decoded.isEmpty())
        fuzz::broken("a value that does not open gives a password");

    // A box of the input's bytes, well-formed base64 after the prefix: forged, it never opens.
    const QString forged =
        QStringLiteral("sbx1:") +
        QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    v.unprotect(forged, &ok);
    if (ok)
        fuzz::broken("a forged box opens");

    // Encoding: the input as a password reads back whole.
    const QString sealed = v.protect(text, &ok);
    if (!ok)
        fuzz::broken("a password cannot be protected");
    if (text.isEmpty() != sealed.isEmpty() || (!text.isEmpty() && !PasswordVault::isProtected(sealed)))
        fuzz::broken("a protected password is not marked as protected");
    if (v.unprotect(sealed, &ok) != text || !ok)
        fuzz::broken("a protected password does not read back");

    // Cut or changed, it opens to its own password or not at all.
    if (!sealed.isEmpty()) {
        QString changed = sealed;
        const qsizetype at = qsizetype(size) % sealed.size();
        changed[at] = changed[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        for (const QString& damaged : {changed, sealed.left(at)}) {
            const QString opened = v.unprotect(damaged, &ok);
            if (ok && PasswordVault::isProtected(damaged) && opened != text)
                fuzz::broken("a damaged value opens to another password");
        }
    }
    return 0;
}
