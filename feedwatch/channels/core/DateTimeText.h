#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The regional date-time text of the channel tree file: the locale's short date format, a space
// and its long time format, the time left out at midnight; read back with the same formats.
// An invalid QDateTime stands for "never" and is written as empty text.
class DateTimeText
{
public:
    explicit DateTimeText(const QLocale& locale = QLocale::system());

    QString toText(const QDateTime& value) const;
    // Read with the locale's formats; failing that (a file written under other regional
    // settings), with the C locale's, as ISO 8601, and with a few common regions' formats.
    // Invalid when the text is empty or none of them reads it.
    QDateTime fromText(const QString& text) const;

    QString dateFormat() const { return m_dateFormat; }
    QString timeFormat() const { return m_timeFormat; }

    // Qt's long time formats end with a time-zone field ("t") that the time part of the file
    // does not carry and that Qt cannot read back; the field and its separating space go.
    static QString withoutZoneField(const QString& format);

private:
    QDate readDate(const QString& text) const;
    // With this locale's formats alone.
    QDateTime readOwn(const QString& text) const;

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    bool m_twoDigitYear;
    int m_timeSpaces; // spaces inside the time part
};
