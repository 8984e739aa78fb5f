#pragma once

#include <QString>
#include <QtGlobal>

// The settings file, read and written the way the Windows private-profile functions do it:
// section and key names match without regard to case, whitespace around names and values is
// dropped, a value in double quotation marks is read without them, and at most
// maxValueLength characters come back. Every call goes to the file by itself; nothing is
// cached and the file is not held open. Writes replace the file atomically and keep every
// other line (comments, unknown keys, other sections) byte for byte, in the file's own line
// end style; a new file gets CR LF. Text is UTF-8.
class IniFile
{
public:
    static constexpr int maxValueLength = 2047;
    // Settings files are a few kilobytes: a larger file is not read (every key gives its default)
    // and not written, and a longer line is no section or key, so no input costs more than this.
    static constexpr qint64 maxFileSize = 1024 * 1024;
    static constexpr qsizetype maxLineLength = 64 * 1024;

    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }

    // A missing file, section or key gives defaultValue; a key present with an empty value
    // gives the empty string.
    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal with an optional sign; "$" or "0x"/"0X" (with digits after it) starts hexadecimal
    // of up to 32 bits. Text that is no integer, an empty value and a missing key give
    // defaultValue.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // The integer rule; true when the integer is not zero.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Replaces the key's value in place, or appends the key at the end of its section (after
    // the section's last key line), or appends the section at the end of the file; a missing
    // file is created. Names that cannot stand in a line of their own kind and values with a
    // line break are refused, so a value can never add lines to the file. On failure the
    // file is left as it was and lastError() says why.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    // Why the last failed write failed (empty after a successful one).
    const QString& lastError() const { return m_lastError; }

    // The integer rule on a text of its own (exposed for the settings keys and tests).
    static bool parseInteger(const QString& text, int* value);

private:
    QString m_path;
    QString m_lastError;
};
