#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The systems the version table knows, in this order; ovOther is every system it does not know
// (later Windows versions, other platforms), which is never taken for Windows 98 or Me.
enum TOSVersion : std::uint8_t {
    ovWin31,
    ovWin95,
    ovWin98,
    ovWinMe,
    ovWinNT351,
    ovWinNT40,
    ovWin2000,
    ovWinXP,
    ovWinServer2003Family,
    ovOther,
};

// A platform number that no Windows uses: what a system without the version call reports.
inline constexpr std::uint32_t kNoWindowsPlatform = 0xFFFFFFFFu;

// The answer of the version call, as the system gives it.
struct WindowsVersionInfo
{
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0; // the whole field; 9x systems put the version in its high word
    std::uint32_t platformId = kNoWindowsPlatform;
    std::string csdVersion; // the service pack text, at most 128 characters
};

// The version table: platform 0 is Win32s whatever the numbers, then exact major.minor rows.
TOSVersion osVersionFor(std::uint32_t platformId, std::uint32_t majorVersion, std::uint32_t minorVersion);

// Windows: the ANSI version call with its basic 148-byte structure. Elsewhere: kNoWindowsPlatform
// and zeros, which match no row of the table.
WindowsVersionInfo querySystemVersion();

// Reports the running system's version. The system is asked the first time a property is read and
// the answer is kept for the object's lifetime.
class TWindowsInformator
{
public:
    using Query = std::function<WindowsVersionInfo()>;

    TWindowsInformator();
    // Tests hand in their own answer (and count how often it is asked for).
    explicit TWindowsInformator(Query query);

    std::uint32_t MajorVersion() const { return info().majorVersion; }
    std::uint32_t MinorVersion() const { return info().minorVersion; }
    std::uint16_t BuildNumber() const { return static_cast<std::uint16_t>(info().buildNumber & 0xFFFFu); }
    std::uint32_t PlatformID() const { return info().platformId; }
    const std::string& CSDVersion() const { return info().csdVersion; }
    TOSVersion OSVersion() const;

private:
    const WindowsVersionInfo& info() const;

    Query m_query;
    mutable std::optional<WindowsVersionInfo> m_info;
};
