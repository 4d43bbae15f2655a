// The access token read from a file that only its owner may read, as ssh asks of keys.
#ifndef PALVEX_CLI_SERVE_TOKEN_FILE_H
#define PALVEX_CLI_SERVE_TOKEN_FILE_H

#include <string>

namespace palvex::serve {

/// Reads the access token from the first line of the file at `path` (trailing spaces,
/// tabs and a carriage return dropped). False with the reason in `error` when the file
/// cannot be read, is not a regular file, lets users other than its owner read or write
/// it (any group or other permission bit), or its token is unfit (AccessTokenProblem).
bool ReadTokenFile(const std::string& path, std::string* token, std::string* error);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_TOKEN_FILE_H
