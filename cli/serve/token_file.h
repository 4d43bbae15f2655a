// The access token read from a file that only its owner may read, as ssh asks of keys.
#ifndef PALVEX_CLI_SERVE_TOKEN_FILE_H
#define PALVEX_CLI_SERVE_TOKEN_FILE_H

#include <cstddef>
#include <string>

namespace palvex::serve {

/// Reads the access token from the first line of the file at `path` (trailing spaces,
/// tabs and a carriage return dropped). False with the reason in `error` when the file
/// cannot be read, is not a regular file, lets users other than its owner read or write
/// it (on POSIX any group or other permission bit; on Windows an entry of its access list
/// for anyone but its owner, SYSTEM and the Administrators), or its token is unfit
/// (AccessTokenProblem).
bool ReadTokenFile(const std::string& path, std::string* token, std::string* error);

/// The first bytes of the file at `path`, up to and including its first line end or at
/// least `limit` bytes, in `*text`, once it was found a regular file that only its owner
/// may use (in a file per system; the checks are made on the file opened, so that it
/// cannot be swapped in between). False with what is wrong, in words that follow the
/// file's name, in `*why`.
bool ReadPrivateFileStart(const std::string& path, size_t limit, std::string* text,
                          std::string* why);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_TOKEN_FILE_H
