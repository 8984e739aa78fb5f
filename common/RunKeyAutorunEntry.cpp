/*
 * Keeps the autorun entry as a string value under the Run key of one registry hive. The hive is
 * fixed at construction from the Windows version, so writing and removing address the same place.
 * Registration opens the key, writes the value and turns a failing code into a message with the
 * system's own words; removal makes the same way in but stays silent.
 */
#ifdef _WIN32

#include "RunKeyAutorunEntry.h"

#include <windows.h>

namespace autorun {

namespace {

constexpr const wchar_t* runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string toUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call only measures, the second fills the string. The length is passed explicitly,
    // so no terminator is counted or written.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// The system's own words for an error code, without the trailing line break.
std::string systemMessage(LONG code)
{
    // The system allocates the text and stores its address here, hence the cast of the pointer's
    // own address; LocalFree must release it. When no text is found it stays null, which LocalFree
    // accepts.
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    // A code without a text still gives the user something: 5 would read "kod 5".
    if (text.empty())
        return "kod " + std::to_string(code);
    return toUtf8(text);
}

} // namespace

RunKeyAutorunEntry::RunKeyAutorunEntry(TOSVersion version)
    : m_machineHive(usesMachineHive(version))
{
}

bool RunKeyAutorunEntry::registerProgram(const std::filesystem::path& program, std::string& error)
{
    const char* hiveName = m_machineHive ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    HKEY key = nullptr;
    // The key is opened, not created, so a missing Run key is reported as an error.
    LONG result =
        RegOpenKeyExW(m_machineHive ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, runKey, 0, KEY_ALL_ACCESS, &key);
    if (result != ERROR_SUCCESS) {
        error = std::string("nie można otworzyć klucza ") + hiveName +
                "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run: " + systemMessage(result);
        return false;
    }
    const std::wstring data = runValueData(program);
    const std::wstring name(entryName, entryName + std::char_traits<char>::length(entryName));
    // The size is in bytes and includes the terminator that REG_SZ data needs: 10 characters of
    // two bytes each give 22.
    result = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    // Closed before the result is tested, so both outcomes release the key; result still holds the
    // code of the write.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        error = std::string("nie można zapisać wartości ") + entryName + " w kluczu " + hiveName +
                "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run: " + systemMessage(result);
        return false;
    }
    return true;
}

void RunKeyAutorunEntry::unregisterProgram() noexcept
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_machineHive ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, runKey, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return;
    const std::wstring name(entryName, entryName + std::char_traits<char>::length(entryName));
    // The result is dropped, so a value that was never written is no error.
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
}

} // namespace autorun

#endif
