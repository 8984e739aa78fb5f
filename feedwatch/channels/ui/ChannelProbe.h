#pragma once

#include "TtvChannel.h"

#include <QString>

// ParseChannelInfo: the channel's own description from a downloaded feed (RSS 0.9x/2.0 or RDF),
// into a new record: name from the channel's title; link, description, copyright; url, a new GUID,
// lastupdate now, enabled, alerts as given; image from the channel's image, else the top-level
// image of an RDF feed, else "archive.jpg". The feed's texts are bounded as RecordLimits says (a
// name, description or copyright cut, a link or image address too long dropped). A file declared
// as ISO-8859-2 is first rewritten as windows-1250 as synchronisation does. Deletes fileName when
// it succeeds; false (error set) when the file is no XML or has no channel element. No widget
// involved.
bool ParseChannelInfo(const QString& url, const QString& fileName, bool alerts, QString& name, TtvChannel& record,
                      QString* error = nullptr);

// "archive.jpg": the picture of a channel whose feed names none.
QString defaultChannelImage();
