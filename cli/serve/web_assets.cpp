/*
 * Looks a request path up among the embedded files by exact match, with "/" read as "/index.html".
 */
#include "cli/serve/web_assets.h"

namespace palvex::serve {

const EmbeddedFile* FindWebAsset(const std::string& path) {
  const std::string wanted = path == "/" ? "/index.html" : path;
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (wanted == kEmbeddedFiles[i].path) return &kEmbeddedFiles[i];
  }
  return nullptr;
}

}  // namespace palvex::serve
