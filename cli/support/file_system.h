// What writing a file in place of another needs of the system, in a file per system.
#ifndef PALVEX_CLI_SUPPORT_FILE_SYSTEM_H
#define PALVEX_CLI_SUPPORT_FILE_SYSTEM_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace palvex::cli {

/// The folder a file is in: "." for a bare name.
std::string FolderOf(const std::string& path);
/// The name of a file without its folder.
std::string NameOf(const std::string& path);
/// Where the bytes of `path` go: a link's target, so that the link stays a link.
std::string Resolved(const std::string& path);
/// Whether `path` is a folder.
bool IsFolder(const std::string& path);
/// A device or a pipe (/dev/null, NUL): written in place, never replaced.
bool IsSpecial(const std::string& path);
/// Whether the tool may write `path` (a special file) or make new files in its folder
/// (any other); errno tells why not.
bool MayWrite(const std::string& path, bool special);
/// The size of an open regular file; nothing for a pipe, a terminal or a device.
std::optional<uint64_t> RegularFileSize(std::FILE* file);
/// A new file named `path` for writing, made only when none exists; null with errno
/// (EEXIST when it exists). It takes the permissions of `like` where that exists.
std::FILE* CreateNew(const std::string& path, const std::string& like);
/// A name for the process in file names, unique among the running ones.
std::string ProcessTag();
/// Puts the written bytes of `file` on the disk; false with errno.
bool SyncToDisk(std::FILE* file);
/// Puts `from` in the place of `to`, replacing it at once; false with errno.
bool ReplaceWith(const std::string& from, const std::string& to);

}  // namespace palvex::cli

#endif  // PALVEX_CLI_SUPPORT_FILE_SYSTEM_H
