/*
 * Takes the access token from the first line of a private file and hands it over only once it has
 * passed the fitness check.
 */
#include "cli/serve/token_file.h"

#include "cli/serve/random_token.h"

namespace palvex::serve {

bool ReadTokenFile(const std::string& path, std::string* token, std::string* error) {
  std::string text, why;
  if (!ReadPrivateFileStart(path, 4096, &text, &why)) {
    *error = "the access token file " + path + " " + why;
    return false;
  }
  // Without a line end `find` gives npos, and the whole text is kept.
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  const std::string problem = AccessTokenProblem(text);
  if (!problem.empty()) {
    *error = "the access token file " + path + " holds no usable token: " + problem;
    return false;
  }
  *token = text;
  return true;
}

}  // namespace palvex::serve
