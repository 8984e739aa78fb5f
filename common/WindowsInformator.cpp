/*
 * Turns the system's version numbers into a TOSVersion. The first property read on a
 * TWindowsInformator runs its query through info(), which keeps the answer; OSVersion() then looks
 * three of the kept numbers up in the table of osVersionFor().
 */
#include "WindowsInformator.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <utility>

TOSVersion osVersionFor(std::uint32_t platformId, std::uint32_t majorVersion, std::uint32_t minorVersion)
{
    struct Row
    {
        std::uint32_t platform;
        std::uint32_t major;
        std::uint32_t minor;
        TOSVersion version;
    };
    static constexpr Row rows[] = {
        {1, 4, 0, ovWin95},   {1, 4, 10, ovWin98},  {1, 4, 90, ovWinMe}, {2, 3, 51, ovWinNT351},
        {2, 4, 0, ovWinNT40}, {2, 5, 0, ovWin2000}, {2, 5, 1, ovWinXP},  {2, 5, 2, ovWinServer2003Family},
    };
    if (platformId == 0)
        return ovWin31;
    for (const Row& row : rows) {
        if (row.platform == platformId && row.major == majorVersion && row.minor == minorVersion)
            return row.version;
    }
    // Exact matching sends newer systems here: 2, 10, 0 of Windows 10 equals no row.
    return ovOther;
}

WindowsVersionInfo querySystemVersion()
{
    WindowsVersionInfo result;
#ifdef _WIN32
    // The basic structure: the extended one would tell more than the table needs.
    OSVERSIONINFOA info{};
    static_assert(sizeof(info) == 148);
    // The call reads this size to learn which structure it was given, so it is set beforehand.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const bool answered = GetVersionExA(&info) != 0;
#pragma GCC diagnostic pop
    // After a failed call the defaults stay, and kNoWindowsPlatform leads osVersionFor() to
    // ovOther.
    if (answered) {
        result.majorVersion = info.dwMajorVersion;
        result.minorVersion = info.dwMinorVersion;
        result.buildNumber = info.dwBuildNumber;
        result.platformId = info.dwPlatformId;
        // The bound keeps the read inside the array even when no zero ends the text.
        result.csdVersion.assign(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof(info.szCSDVersion)));
    }
#endif
    return result;
}

TWindowsInformator::TWindowsInformator()
    : m_query(querySystemVersion)
{
}

TWindowsInformator::TWindowsInformator(Query query)
    : m_query(std::move(query))
{
}

TOSVersion TWindowsInformator::OSVersion() const
{
    return osVersionFor(info().platformId, info().majorVersion, info().minorVersion);
}

const WindowsVersionInfo& TWindowsInformator::info() const
{
    // Filled from const getters without a lock, so threads sharing an object must not race for the
    // first read.
    if (!m_info)
        m_info = m_query();
    return *m_info;
}
