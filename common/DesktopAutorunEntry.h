#pragma once

#ifndef _WIN32

#include "AutorunEntry.h"

#include <optional>

namespace autorun {

// The freedesktop autostart entry Feedwatch.desktop in the user's autostart folder. Writing
// replaces the file atomically; only the autostart folder itself is created when it is missing,
// as desktops do, and nothing else outside it. A folder that is not absolute (no home folder) is
// never used: registration fails and removal does nothing.
class DesktopAutorunEntry : public AutorunEntry
{
public:
    explicit DesktopAutorunEntry(std::filesystem::path folder);

    bool registerProgram(const std::filesystem::path& program, std::string& error) override;
    void unregisterProgram() noexcept override;

    std::filesystem::path filePath() const;

private:
    std::filesystem::path m_folder;
};

// The Exec value for the program and the hidden argument: the path quoted (\ " ` $ escaped), "%"
// doubled, then the string escapes of the format. Empty when the path cannot be written there (not
// UTF-8, or a control character the format has no escape for).
std::optional<std::string> desktopExecValue(const std::string& program);

// The whole file for the program; empty as desktopExecValue.
std::optional<std::string> desktopEntryText(const std::string& program);

} // namespace autorun

#endif
