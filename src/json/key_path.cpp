/*
 * Cuts a path into views of the caller's text, which must outlive them.
 */
#include "json/key_path.h"

KeyPath::KeyPath(std::string_view path) : path(path) { Split(0); }

void KeyPath::Next() { Split(next); }

void KeyPath::Split(size_t from) {
  const size_t slash = path.find('/', from);
  if (slash == std::string_view::npos) {
    head = path.substr(from);
    next = path.size();
  } else {
    head = path.substr(from, slash - from);
    // "a/" gives next = 2, the path's size, so AtLast() holds.
    next = slash + 1;
  }
}
