#pragma once

#include <filesystem>
#include <string>

// Folder routines of the start-up: plain C++ so both programs can use them.
namespace folders {

// True when the path names an existing folder (not a file).
bool folderExists(const std::filesystem::path& path);

// Appends a separator to a non-empty path that does not already end with one.
std::string includeTrailingSeparator(const std::string& path);

// Copies source into destination: files never overwrite, sub-folders are copied completely
// before the next entry, and the copy stops at the first entry that fails.
bool copyFolder(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace folders
