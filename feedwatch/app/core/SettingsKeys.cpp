/*
 * Reads and writes settings through an IniFile, with the section, name and default taken from the
 * Key passed in. The typed readers and writers are thin wrappers, and the password pair builds on
 * the text ones, passing values through a PasswordVault on the way. The caller must use the
 * function that matches the key's type, which is asserted in debug builds only.
 */
#include "SettingsKeys.h"

#include "IniFile.h"
#include "PasswordVault.h"

#include <limits>

namespace settings {

int Key::defaultInt() const
{
    int value = 0;
    // A default that does not parse as an integer counts as 0, which defaultFlag() in turn reads
    // as false.
    return IniFile::parseInteger(defaultText(), &value) ? value : 0;
}

const Key* findKey(QStringView name)
{
    for (const Key& key : keyTable) {
        if (name.compare(key.keyName(), Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

QString readText(const IniFile& ini, const Key& key)
{
    Q_ASSERT(key.type == KeyType::Text);
    return ini.readString(key.sectionName(), key.keyName(), key.defaultText());
}

bool readFlag(const IniFile& ini, const Key& key)
{
    Q_ASSERT(key.type == KeyType::Flag);
    return ini.readBool(key.sectionName(), key.keyName(), key.defaultFlag());
}

int readInt(const IniFile& ini, const Key& key)
{
    Q_ASSERT(key.type == KeyType::Integer);
    return ini.readInteger(key.sectionName(), key.keyName(), key.defaultInt());
}

bool writeText(IniFile& ini, const Key& key, const QString& value)
{
    Q_ASSERT(key.type == KeyType::Text);
    return ini.writeString(key.sectionName(), key.keyName(), value);
}

bool writeFlag(IniFile& ini, const Key& key, bool value)
{
    Q_ASSERT(key.type == KeyType::Flag);
    return ini.writeBool(key.sectionName(), key.keyName(), value);
}

bool writeInt(IniFile& ini, const Key& key, int value)
{
    Q_ASSERT(key.type == KeyType::Integer);
    return ini.writeInteger(key.sectionName(), key.keyName(), value);
}

QString readPassword(const IniFile& ini, const Key& key, const PasswordVault& vault, QString* unreadable)
{
    const QString stored = readText(ini, key);
    bool opened = true;
    const QString plain = vault.unprotect(stored, &opened);
    // Also cleared on success, so a caller reusing the variable does not keep an old value.
    if (unreadable)
        *unreadable = opened ? QString() : stored;
    return plain;
}

bool writePassword(IniFile& ini, const Key& key, const QString& plain, const PasswordVault& vault, QString* error)
{
    bool ok = false;
    const QString stored = vault.protect(plain, &ok);
    // Checked before writeText(), so a failed protection leaves the stored password as it was.
    if (!ok) {
        if (error)
            *error = QStringLiteral("Nie można zabezpieczyć hasła.");
        return false;
    }
    if (!writeText(ini, key, stored)) {
        if (error)
            *error = ini.lastError();
        return false;
    }
    return true;
}

int updatesTimerInterval(int minutes)
{
    if (minutes <= 0)
        return 0;
    // Multiplied in 64 bits: 60 minutes give 3600000 ms, while 35792 minutes give 2147520000,
    // above the int maximum, and are held to 2147483647.
    const qint64 ms = qint64(minutes) * 60000;
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max()));
}

} // namespace settings
