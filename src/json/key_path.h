// Key paths: member names separated by "/". A path is split at its first "/" into the
// element at hand and the rest; the walk goes on while the rest is not empty, so one
// "/" at the very end is ignored while a leading "/" or "//" yields an empty element.
#ifndef PALVEX_JSON_KEY_PATH_H
#define PALVEX_JSON_KEY_PATH_H

#include <cstddef>
#include <string_view>

/// Steps through the elements of a key path without copying it.
class KeyPath {
 public:
  explicit KeyPath(std::string_view path);

  /// The element at hand; may be empty.
  std::string_view Head() const { return head; }
  /// True when no element follows the one at hand.
  bool AtLast() const { return next >= path.size(); }
  /// Moves to the next element. Only valid when !AtLast().
  void Next();

 private:
  void Split(size_t from);

  std::string_view path;
  std::string_view head;
  size_t next = 0;  // where the rest begins; path.size() when the rest is empty
};

#endif  // PALVEX_JSON_KEY_PATH_H
