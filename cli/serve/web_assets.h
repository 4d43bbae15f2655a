// The files of the web page, embedded into the program at build time (cli/serve/web/).
#ifndef PALVEX_CLI_SERVE_WEB_ASSETS_H
#define PALVEX_CLI_SERVE_WEB_ASSETS_H

#include <cstddef>
#include <string>

namespace palvex::serve {

/// One embedded file: its path under the page ("/index.html"), its content type, bytes.
struct EmbeddedFile {
  const char* path;
  const char* contentType;
  const unsigned char* bytes;
  std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

/// The embedded file at `path`; "/" stands for "/index.html". Null when there is none.
const EmbeddedFile* FindWebAsset(const std::string& path);

}  // namespace palvex::serve

#endif  // PALVEX_CLI_SERVE_WEB_ASSETS_H
