/*
 * Turns a program path into the text of a desktop entry and puts it in the autostart folder in one
 * step. Registration checks the folder, builds the whole text, makes the folder if needed and only
 * then writes a temporary file and renames it, so a path that cannot be expressed touches nothing
 * on disk. Removal finds the file through the same filePath, which keeps both on one name.
 * Failures come back as false with a message in the caller's string, while removal reports
 * nothing.
 */
#ifndef _WIN32

#include "DesktopAutorunEntry.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace autorun {

namespace {

// Decodes each sequence to its code point, because the bit patterns alone would let malformed
// values through. Empty text passes.
bool isUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end is
        // refused instead of read past.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 AF decode to 0x2F, below the 0x80 that two bytes must reach, so they are
        // refused.
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string systemError(int code)
{
    return std::strerror(code);
}

// Writes bytes to a new file beside path and renames it over path, so a reader never sees half
// an entry and a failure leaves the old entry as it was.
bool replaceFile(const std::filesystem::path& path, const std::string& bytes, std::string& error)
{
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the X's in place, so temporary holds the real name from here on. The file
    // lies in the target's folder because rename cannot cross file systems.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "nie można utworzyć pliku w folderze " + path.parent_path().string() + ": " + systemError(errno);
        return false;
    }
    // mkstemp makes the file readable by its owner only; the entry gets the usual 0644.
    bool written = fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    while (written && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A short write only advances done and the loop sends the rest; an interrupted one is
        // tried again, and zero or another error ends the loop as a failure.
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that the final name does not come to stand for
    // contents not yet on disk.
    written = written && fsync(fd) == 0;
    // Kept now because close may change the errno of a failed write or fsync.
    const int writeError = errno;
    written = (close(fd) == 0) && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // With written true it was rename that failed, and its errno must be read before unlink
        // can replace it.
        const int code = written ? errno : writeError;
        unlink(temporary.c_str());
        error = "nie można zapisać pliku " + path.string() + ": " + systemError(code);
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> desktopExecValue(const std::string& program)
{
    if (!isUtf8(program))
        return std::nullopt;
    // First the quoting of the command line, then the string escapes of the value: readers undo
    // them in the opposite order.
    std::string quoted = "\"";
    // The path /opt/a$b 5% becomes "/opt/a\$b 5%%" hid here, and the second pass doubles the
    // backslash: "/opt/a\\$b 5%%" hid.
    for (const char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += "\" ";
    quoted += hiddenArgument;

    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            // The cast matters: where char is signed, the bytes of non-ASCII letters are negative
            // and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return std::nullopt;
            value += c;
        }
    }
    return value;
}

std::optional<std::string> desktopEntryText(const std::string& program)
{
    const std::optional<std::string> exec = desktopExecValue(program);
    if (!exec)
        return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Newsling\n"
           "Comment=Czytnik kanałów RSS uruchamiany ukryty w obszarze powiadomień\n"
           "Exec=" +
           *exec +
           "\n"
           "Icon=application-rss+xml\n"
           "Terminal=false\n";
}

DesktopAutorunEntry::DesktopAutorunEntry(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

std::filesystem::path DesktopAutorunEntry::filePath() const
{
    return m_folder / (std::string(entryName) + ".desktop");
}

bool DesktopAutorunEntry::registerProgram(const std::filesystem::path& program, std::string& error)
{
    if (!m_folder.is_absolute()) {
        error = "nie znaleziono folderu autostartu (brak folderu domowego)";
        return false;
    }
    const std::optional<std::string> text = desktopEntryText(program.string());
    if (!text) {
        error = "ścieżki programu " + program.string() + " nie da się zapisać we wpisie autostartu";
        return false;
    }
    // Only the last folder: a missing configuration folder above it is not ours to make.
    if (mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "nie można utworzyć folderu " + m_folder.string() + ": " + systemError(errno);
        return false;
    }
    // EEXIST also lets a plain file of the folder's name through; creating the temporary file then
    // fails and gives the message.
    return replaceFile(filePath(), *text, error);
}

void DesktopAutorunEntry::unregisterProgram() noexcept
{
    if (!m_folder.is_absolute())
        return;
    unlink(filePath().c_str());
}

} // namespace autorun

#endif
