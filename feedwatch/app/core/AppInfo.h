#pragma once

#include <QString>

namespace appinfo {

// The application title: main window caption, first-run question caption, per-user folder name.
inline QString title()
{
    return QStringLiteral("Newsling");
}

// Caption texts of the message boxes.
inline QString captionInformation()
{
    return QStringLiteral("Informacja:");
}
inline QString captionQuestion()
{
    return QStringLiteral("Pytanie:");
}
inline QString captionError()
{
    return QStringLiteral("Błąd:");
}

} // namespace appinfo
