/*
 * Answers questions about folders and copies a folder tree, reporting failure through return
 * values. A copy that stops halfway leaves what it has already copied in place.
 */
#include "FolderRoutines.h"

#include <system_error>

namespace fs = std::filesystem;

namespace folders {

bool folderExists(const fs::path& path)
{
    // With an error code the query does not throw; a path that cannot be examined counts as not
    // existing.
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string includeTrailingSeparator(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return path;
    return path + '/';
}

bool copyFolder(const fs::path& source, const fs::path& destination)
{
    std::error_code ec;
    fs::create_directory(destination, ec); // it may exist already

    fs::directory_iterator it(source, ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        const fs::directory_entry& entry = *it;
        const fs::path target = destination / entry.path().filename();
        if (entry.is_directory(ec)) {
            // A sub-folder already in the destination is merged into, not refused; only its files
            // must be new.
            if (!copyFolder(entry.path(), target))
                return false;
            continue;
        }
        // The link itself is examined, so even a dangling link at the target stops the copy.
        if (fs::exists(fs::symlink_status(target, ec)))
            return false;
        if (!fs::copy_file(entry.path(), target, fs::copy_options::none, ec) || ec)
            return false;
    }
    // A failed increment turns the iterator into the end one, so the loop just stops and the error
    // shows only here.
    return !ec;
}

} // namespace folders
