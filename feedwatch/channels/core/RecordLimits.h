#pragma once

#include "TtvChannel.h"

#include <QString>

// How long each text of a channel record may be when it comes in (typed, from a probed feed,
// from an OPML file or a channel list): far beyond what a person types or a feed sensibly sends,
// and small enough that one channel cannot make the tree file too large to load.
namespace recordlimits {

inline constexpr int MaxName = 250; // as in-place renaming allows
// The properties dialog takes longer names than renaming does, as it always has.
inline constexpr int MaxTypedName = 1000;
inline constexpr int MaxAddress = 2048; // url, link, image
inline constexpr int MaxDescription = 4000;
inline constexpr int MaxCopyright = 1000;
inline constexpr int MaxUserName = 256;
inline constexpr int MaxPassword = 1024;

// The text cut to max characters, never inside a surrogate pair.
QString cut(const QString& text, int max);
// A cut address would be a wrong one: one longer than MaxAddress gives an empty text.
QString address(const QString& text);

// The texts a feed gave the new record and its name, bounded: name, description and copyright
// cut; a link or image address too long is dropped (the image then is "archive.jpg").
void boundFeedTexts(QString& name, TtvChannel& record);

} // namespace recordlimits
