#pragma once

#ifdef _WIN32

#include "AutorunEntry.h"

namespace autorun {

// The value "Feedwatch" under Software\Microsoft\Windows\CurrentVersion\Run, in the machine-wide
// hive on Windows 98 and Me and in the user's hive elsewhere. The key is opened, never created.
class RunKeyAutorunEntry : public AutorunEntry
{
public:
    explicit RunKeyAutorunEntry(TOSVersion version);

    bool registerProgram(const std::filesystem::path& program, std::string& error) override;
    void unregisterProgram() noexcept override;

    bool machineHive() const { return m_machineHive; }

private:
    bool m_machineHive;
};

} // namespace autorun

#endif
