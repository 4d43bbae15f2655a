/*
 * Flattens JSON settings into sorted maps of key path to JSON text, compares two such maps and
 * renders the differences as lines or as JSON. LeavesOf parses a document, collects its leaves
 * recursively and then rejects paths that contradict each other. Diff depends on both maps being
 * sorted by key, and its result feeds DifferenceLine and DifferencesJson. Values stay serialized
 * JSON throughout, so a string keeps its quotes and \"2\" differs from the number 2.
 */
#include "tasks/settings_diff.h"

#include <picojson.h>

#include "tasks/json_text.h"

namespace palvex::tasks {
namespace {

// Adds the leaves under `value` at `path`; false, with the reason, on a bad key path.
bool AddLeaves(const picojson::value& value, const std::string& path, Leaves* leaves,
               std::string* error) {
  if (!value.is<picojson::object>() || value.get<picojson::object>().empty()) {
    // A path can be reached twice although the member names differ: {"A":{"B":1},"A/B":2} gives
    // "A/B" both times, and emplace refuses the second.
    if (!leaves->emplace(path, ValidUtf8(value.serialize())).second) {
      *error = "the key path " + path + " is given twice";
      return false;
    }
    return true;
  }
  for (const auto& [name, member] : value.get<picojson::object>()) {
    const std::string key = path.empty() ? name : path + "/" + name;
    // A slash at either end or a double slash would make an empty path member once joined, so "A/"
    // is refused just as an empty name is.
    if (name.empty() || name.front() == '/' || name.back() == '/' ||
        name.find("//") != std::string::npos) {
      *error = "the key path \"" + ValidUtf8(key) + "\" has an empty member";
      return false;
    }
    if (!AddLeaves(member, key, leaves, error)) return false;
  }
  return true;
}

// False, with the reason, when a key path passes through another leaf.
bool CheckNoLeafOnTheWay(const Leaves& leaves, std::string* error) {
  for (const auto& [key, value] : leaves) {
    // Tries each proper prefix that ends before a slash: for "A/B/C" it looks up "A", then "A/B".
    // AddLeaves cannot catch this clash, because the two paths differ and both go into the map.
    for (size_t slash = key.find('/'); slash != std::string::npos;
         slash = key.find('/', slash + 1)) {
      const std::string parent = key.substr(0, slash);
      const auto found = leaves.find(parent);
      if (found != leaves.end()) {
        *error = "the key path " + key + " passes through " + parent + ", which is " +
                 found->second + ", not an object";
        return false;
      }
    }
  }
  return true;
}

bool ParseObject(const std::string& text, picojson::value* value, std::string* error) {
  const std::string parseError = picojson::parse(*value, text);
  if (!parseError.empty()) {
    *error = "not JSON: " + ValidUtf8(parseError);
    return false;
  }
  if (!value->is<picojson::object>()) {
    *error = "not a JSON object";
    return false;
  }
  return true;
}

}  // namespace

std::optional<Leaves> LeavesOf(const std::string& json, std::string* error) {
  picojson::value root;
  if (!ParseObject(json, &root, error)) return std::nullopt;
  Leaves leaves;
  // Returned early because AddLeaves would otherwise record the empty root as a leaf "{}" under an
  // empty key path.
  if (root.get<picojson::object>().empty()) return leaves;
  if (!AddLeaves(root, "", &leaves, error) || !CheckNoLeafOnTheWay(leaves, error)) {
    return std::nullopt;
  }
  return leaves;
}

std::optional<std::string> SettingsOfFile(const std::string& text, std::string* error) {
  picojson::value root;
  if (!ParseObject(text, &root, error)) return std::nullopt;
  const auto& members = root.get<picojson::object>();
  // Without this marker member the whole text counts as the settings and is handed back unchanged,
  // not serialized anew.
  if (members.count("palvexBackup") == 0) return text;
  const auto settings = members.find("settings");
  if (settings == members.end() || !settings->second.is<picojson::object>()) {
    *error = "a backup without its settings object";
    return std::nullopt;
  }
  return settings->second.serialize();
}

const char* KindName(DifferenceKind kind) {
  switch (kind) {
    case DifferenceKind::Added: return "added";
    case DifferenceKind::Removed: return "removed";
    case DifferenceKind::Changed: break;
  }
  return "changed";
}

std::vector<Difference> Diff(const Leaves& a, const Leaves& b, const KeyPatterns& ignore) {
  std::vector<Difference> differences;
  auto add = [&](const std::string& key, DifferenceKind kind, std::string first,
                 std::string second) {
    if (!MatchesAny(ignore, key)) differences.push_back({key, kind, first, second});
  };
  auto left = a.begin();
  auto right = b.begin();
  while (left != a.end() || right != b.end()) {
    // A merge of two sorted maps: the smaller key is missing from the other side, and only that
    // iterator moves. With keys A, C on the left and B, C on the right, A is Removed, B is Added,
    // and C is compared. The end checks come first so that an ended iterator is not dereferenced.
    if (right == b.end() || (left != a.end() && left->first < right->first)) {
      add(left->first, DifferenceKind::Removed, left->second, "");
      ++left;
    } else if (left == a.end() || right->first < left->first) {
      add(right->first, DifferenceKind::Added, "", right->second);
      ++right;
    } else {
      if (left->second != right->second) {
        add(left->first, DifferenceKind::Changed, left->second, right->second);
      }
      ++left;
      ++right;
    }
  }
  return differences;
}

std::string DifferenceLine(const Difference& difference) {
  std::string line = std::string(KindName(difference.kind)) + " " + difference.key + ": ";
  switch (difference.kind) {
    case DifferenceKind::Added: return line + difference.b;
    case DifferenceKind::Removed: return line + difference.a;
    case DifferenceKind::Changed: break;
  }
  return line + difference.a + " -> " + difference.b;
}

namespace {

picojson::value DifferenceList(const std::vector<Difference>& differences) {
  picojson::array list;
  for (const Difference& difference : differences) {
    picojson::object entry;
    entry["key"] = picojson::value(difference.key);
    entry["change"] = picojson::value(std::string(KindName(difference.kind)));
    picojson::value value;
    // Parsed back so that the output holds the JSON value itself and not a string of JSON. An
    // empty side, as in Added or Removed, leaves its member out, and so does text that does not
    // parse.
    if (!difference.a.empty() && picojson::parse(value, difference.a).empty()) entry["a"] = value;
    if (!difference.b.empty() && picojson::parse(value, difference.b).empty()) entry["b"] = value;
    list.emplace_back(std::move(entry));
  }
  return picojson::value(std::move(list));
}

}  // namespace

std::string DifferencesJson(const std::vector<Difference>& differences,
                            const std::vector<Difference>* blocks) {
  picojson::object root;
  root["same"] = picojson::value(differences.empty() && (!blocks || blocks->empty()));
  root["differences"] = DifferenceList(differences);
  // A null `blocks` omits the member, while an empty list writes "blocks":[], which shows that
  // blocks were compared and did not differ.
  if (blocks) root["blocks"] = DifferenceList(*blocks);
  return ValidUtf8(picojson::value(std::move(root)).serialize());
}

}  // namespace palvex::tasks
