#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

class IniFile;
class PasswordVault;

// Every key of the settings file, in one table. Key names are the names of the controls
// that edit them, so a form can find its control by the key's name.
namespace settings {

enum class KeyType { Text, Flag, Integer };

struct Key
{
    std::string_view section;
    std::string_view name;
    KeyType type;
    std::string_view defaultValue; // as the program would write it
    bool hasDefault = true;        // false: written, never read back

    QString sectionName() const { return QString::fromLatin1(section.data(), qsizetype(section.size())); }
    QString keyName() const { return QString::fromLatin1(name.data(), qsizetype(name.size())); }
    QString defaultText() const { return QString::fromLatin1(defaultValue.data(), qsizetype(defaultValue.size())); }
    int defaultInt() const;
    bool defaultFlag() const { return defaultInt() != 0; }
};

namespace section {
inline constexpr std::string_view Channels = "Channels";
inline constexpr std::string_view config = "config";
} // namespace section

inline constexpr std::array<Key, 23> keyTable{{
    {section::Channels, "ChannelsListURL", KeyType::Text, ""},
    {section::config, "seInterval", KeyType::Integer, "60"},
    {section::config, "cbUpdates", KeyType::Flag, "0"},
    {section::config, "cbBalloon", KeyType::Flag, "1"},
    {section::config, "cbAutorun", KeyType::Flag, "0"},
    {section::config, "cbCloseAction", KeyType::Flag, "1"},
    {section::config, "cbEnableProxy", KeyType::Flag, "0"},
    {section::config, "edProxyServer", KeyType::Text, ""},
    {section::config, "edProxyPort", KeyType::Text, "0"},
    {section::config, "edProxyUser", KeyType::Text, ""},
    {section::config, "edProxyPassword", KeyType::Text, ""}, // stored protected, see readPassword
    {section::config, "bDescendingSort", KeyType::Flag, "0"},
    {section::config, "nColumnToSort", KeyType::Integer, "0"},
    {section::config, "cbDontShow", KeyType::Flag, "0"},
    {section::config, "seDownloadsAhead", KeyType::Integer, "8"}, // feeds a sync-all downloads at once
    {section::config, "seUserAgent", KeyType::Text, ""},          // the name the client sends; empty: its own
    {section::config, "seZoom", KeyType::Integer, "100"},         // the pages' zoom in percent
    {section::config, "cbUnreadOnly", KeyType::Flag, "0"},        // the headers list shows unread rows only
    {section::config, "cbSyncAtStart", KeyType::Flag, "0"},       // a sync-all once the program has started
    {section::config, "cbKeepItems", KeyType::Integer, "0"},   // items that left the feed: 0 for days, 1 always, 2 not at all
    {section::config, "seKeepDays", KeyType::Integer, "30"},   // read ones go this many days after they left
    {section::config, "seKeepCap", KeyType::Integer, "1000"},  // at most this many per channel
    {section::config, "fmMainState", KeyType::Integer, "", false},
}};

namespace detail {
// Looked up at compile time, so a misspelt name does not build.
consteval const Key& lookup(std::string_view name)
{
    for (const Key& key : keyTable) {
        if (key.name == name)
            return key;
    }
    throw "unknown settings key";
}
} // namespace detail

namespace key {
inline constexpr const Key& ChannelsListURL = detail::lookup("ChannelsListURL");
inline constexpr const Key& seInterval = detail::lookup("seInterval");
inline constexpr const Key& cbUpdates = detail::lookup("cbUpdates");
inline constexpr const Key& cbBalloon = detail::lookup("cbBalloon");
inline constexpr const Key& cbAutorun = detail::lookup("cbAutorun");
inline constexpr const Key& cbCloseAction = detail::lookup("cbCloseAction");
inline constexpr const Key& cbEnableProxy = detail::lookup("cbEnableProxy");
inline constexpr const Key& edProxyServer = detail::lookup("edProxyServer");
inline constexpr const Key& edProxyPort = detail::lookup("edProxyPort");
inline constexpr const Key& edProxyUser = detail::lookup("edProxyUser");
inline constexpr const Key& edProxyPassword = detail::lookup("edProxyPassword");
inline constexpr const Key& bDescendingSort = detail::lookup("bDescendingSort");
inline constexpr const Key& nColumnToSort = detail::lookup("nColumnToSort");
inline constexpr const Key& cbDontShow = detail::lookup("cbDontShow");
inline constexpr const Key& cbSyncAtStart = detail::lookup("cbSyncAtStart");
inline constexpr const Key& seDownloadsAhead = detail::lookup("seDownloadsAhead");
inline constexpr const Key& seUserAgent = detail::lookup("seUserAgent");
inline constexpr const Key& seZoom = detail::lookup("seZoom");
inline constexpr const Key& cbUnreadOnly = detail::lookup("cbUnreadOnly");
inline constexpr const Key& cbKeepItems = detail::lookup("cbKeepItems");
inline constexpr const Key& seKeepDays = detail::lookup("seKeepDays");
inline constexpr const Key& seKeepCap = detail::lookup("seKeepCap");
inline constexpr const Key& fmMainState = detail::lookup("fmMainState");
} // namespace key

// What the settings dialog's OK writes, in this order.
inline constexpr std::array<const Key*, 13> dialogOkOrder{
    &key::seInterval,    &key::cbUpdates,     &key::cbBalloon,   &key::cbAutorun,   &key::cbCloseAction,
    &key::cbEnableProxy, &key::edProxyServer, &key::edProxyPort, &key::edProxyUser, &key::edProxyPassword,
    &key::cbKeepItems,   &key::seKeepDays,    &key::seKeepCap,
};

// What every close request of the main window writes, in this order.
inline constexpr std::array<const Key*, 4> closeRequestOrder{
    &key::fmMainState,
    &key::cbDontShow,
    &key::bDescendingSort,
    &key::nColumnToSort,
};

// The key of that name (case-insensitive, as in the file), or nullptr.
const Key* findKey(QStringView name);

// Reads with the key's own default: a missing file, section or key, or a value that is not
// of the key's type, gives the default.
QString readText(const IniFile& ini, const Key& key);
bool readFlag(const IniFile& ini, const Key& key);
int readInt(const IniFile& ini, const Key& key);

bool writeText(IniFile& ini, const Key& key, const QString& value);
bool writeFlag(IniFile& ini, const Key& key, bool value);
bool writeInt(IniFile& ini, const Key& key, int value);

// The synchronisation timer's interval in milliseconds for seInterval minutes: 0 (stopped) for
// 0 or less; computed without overflow and held to the largest interval a timer can take.
int updatesTimerInterval(int minutes);

// A password key: the stored text unprotected (a plain value of an older file comes back as
// it is; a value that cannot be unprotected gives the empty string, and its stored text goes to
// *unreadable, empty otherwise, so it can be kept as it is).
QString readPassword(const IniFile& ini, const Key& key, const PasswordVault& vault, QString* unreadable = nullptr);
// Stores the password protected; when it cannot be protected nothing is written and false
// comes back (the file never gets the plain text). error, when given, receives the reason.
bool writePassword(IniFile& ini, const Key& key, const QString& plain, const PasswordVault& vault,
                   QString* error = nullptr);

} // namespace settings
