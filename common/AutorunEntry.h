#pragma once

#include "WindowsInformator.h"

#include <filesystem>
#include <memory>
#include <string>

// The entry that starts the reader hidden when the user logs in. Both programs use it: the
// reader writes and removes it, autostart only removes it.
namespace autorun {

// The Run value's name and the desktop entry's file name without its extension.
inline constexpr const char* entryName = "Feedwatch";
// The reader's argument for a start with its windows hidden.
inline constexpr const char* hiddenArgument = "hid";

class AutorunEntry
{
public:
    virtual ~AutorunEntry() = default;

    // Writes the entry that starts program with the hidden argument, replacing any entry of that
    // name. False and a message for the user when it could not be written.
    virtual bool registerProgram(const std::filesystem::path& program, std::string& error) = 0;

    // Removes the entry. Every failure, a missing entry included, is ignored.
    virtual void unregisterProgram() noexcept = 0;
};

// Windows 98 and Me keep the entry in the machine-wide hive, every other system in the user's.
bool usesMachineHive(TOSVersion version);

// The Run value's data: the quoted path, a space and the hidden argument. The quotes keep a path
// with spaces from being read as a shorter program followed by arguments.
std::filesystem::path::string_type runValueData(const std::filesystem::path& program);

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when the variable is unset or not absolute;
// empty when there is no home folder either.
std::filesystem::path defaultAutostartFolder();

// The system's own entry: on Windows the Run key value in the hive the running version calls for
// (autostartFolder is not used); elsewhere Feedwatch.desktop in autostartFolder.
std::unique_ptr<AutorunEntry> makeSystemAutorunEntry(const std::filesystem::path& autostartFolder);

} // namespace autorun
