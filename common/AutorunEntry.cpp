/*
 * Builds the parts that the platform entries share and picks the entry class when the program is
 * compiled. On Windows the factory takes the running version and the entry derives its hive from
 * it; elsewhere the given folder is passed on unchecked, so an empty result of
 * defaultAutostartFolder reaches the desktop entry, which refuses it.
 */
#include "AutorunEntry.h"

#include "DesktopAutorunEntry.h"
#include "RunKeyAutorunEntry.h"

#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace autorun {

bool usesMachineHive(TOSVersion version)
{
    return version == ovWin98 || version == ovWinMe;
}

// The path C:\My Apps\r.exe gives "C:\My Apps\r.exe" hid, with the quotes as part of the data.
std::filesystem::path::string_type runValueData(const std::filesystem::path& program)
{
    using Char = std::filesystem::path::value_type;
    std::filesystem::path::string_type data;
    data += Char('"');
    data += program.native();
    data += Char('"');
    data += Char(' ');
    for (const char* c = hiddenArgument; *c; ++c)
        data += Char(*c);
    return data;
}

std::filesystem::path defaultAutostartFolder()
{
#ifdef _WIN32
    return {};
#else
    // The base directory rule: a relative value is invalid and ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/')
        return std::filesystem::path(configHome) / "autostart";
    // An empty HOME counts as unset and leads to the user database; a relative one does not, and
    // ends in an empty path.
    const char* home = std::getenv("HOME");
    std::string homeFolder = home ? home : "";
    if (homeFolder.empty()) {
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
            homeFolder = user->pw_dir;
    }
    // Without a home there is no such folder; a relative one would point into the working folder.
    if (homeFolder.empty() || homeFolder[0] != '/')
        return {};
    return std::filesystem::path(homeFolder) / ".config" / "autostart";
#endif
}

std::unique_ptr<AutorunEntry> makeSystemAutorunEntry([[maybe_unused]] const std::filesystem::path& autostartFolder)
{
#ifdef _WIN32
    return std::make_unique<RunKeyAutorunEntry>(TWindowsInformator().OSVersion());
#else
    return std::make_unique<DesktopAutorunEntry>(autostartFolder);
#endif
}

} // namespace autorun
