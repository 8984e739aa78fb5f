#pragma once

#include <QString>

// Channel addresses as they come in: typed, from a channel list or from an OPML file.
namespace feedaddress {

// What browsers hand to feed readers: "feed://host/x" is "http://host/x", "feed:https://host/x"
// and "feed:http://host/x" the address after "feed:". The scheme in any case; surrounding white
// space goes. Anything else comes back trimmed and otherwise as it stands.
QString fromFeedScheme(const QString& address);

struct Credentials
{
    QString address;    // without the user name and password when a password was written into it
    QString userName;   // percent-decoded
    QString password;   // percent-decoded
    bool found = false; // the address carried a password (an empty one counts)
};

// A password written into an address ("http://user:pw@host/feed") moves out of it, with the
// user name before it; the rest of the address stays as written. An address without a password
// (a user name alone included) is kept whole and found is false.
Credentials takeCredentials(const QString& address);

// The address without a password written into it (the user name too goes with it), as
// takeCredentials leaves it; an address without a password as it stands.
QString withoutPassword(const QString& address);
// The address without any user information (a user name alone too).
QString withoutUserInfo(const QString& address);

} // namespace feedaddress
