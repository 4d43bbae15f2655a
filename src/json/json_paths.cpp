// Slots 12 to 17: string values and arrays addressed by key paths.
#include "json/json_parser.h"

#include <picojson.h>

#include <string_view>
#include <utility>
#include <vector>

#include "json/guarded.h"
#include "json/key_path.h"

namespace {

using Members = CJSONParser::Members;

// The member that a path names, inside the object that holds it.
struct Target {
  Members* parent = nullptr;
  Members::iterator member;
};

// Looks one element up by exact byte comparison; an empty element matches no member.
Members::iterator Find(Members& object, std::string_view name) {
  return name.empty() ? object.end() : object.find(std::string(name));
}

// Follows `path` from `start`. -9995 when an element names no member; -5000 when an
// element before the last names a member that does not hold an object.
int32_t Walk(Members& start, std::string_view path, Target& target) {
  Members* current = &start;
  for (KeyPath elements(path);; elements.Next()) {
    const auto found = Find(*current, elements.Head());
    if (found == current->end()) return PALVEX_ERROR_NOT_FOUND;
    if (elements.AtLast()) {
      target.parent = current;
      target.member = found;
      return PALVEX_SUCCESS;
    }
    if (!found->second.is<picojson::object>()) return PALVEX_ERROR_INVALID_ARGUMENT;
    current = &found->second.get<picojson::object>();
  }
}

size_t ElementCount(std::string_view path) {
  size_t count = 1;
  for (KeyPath elements(path); !elements.AtLast(); elements.Next()) ++count;
  return count;
}

// The value of a new member named by `elements.Head()`: the string itself when no element
// follows, else a chain of one-member objects, one per following element (empty ones
// included), the last holding the string. Built from the inside out, without recursion.
picojson::value NewChain(KeyPath elements, const std::string& value) {
  std::vector<std::string_view> names;
  while (!elements.AtLast()) {
    elements.Next();
    names.push_back(elements.Head());
  }
  picojson::value inner(value);
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    picojson::object holder;
    holder.emplace(std::string(*name), std::move(inner));
    inner = picojson::value(std::move(holder));
  }
  return inner;
}

}  // namespace

int32_t CJSONParser::GetString(const std::string& path, std::string& text) {
  text.clear();
  if (path.empty()) return PALVEX_ERROR_INVALID_ARGUMENT;
  return Guarded([&]() -> int32_t {
    Target target;
    const int32_t result = Walk(Root(), path, target);
    if (result != PALVEX_SUCCESS) return result;
    if (!target.member->second.is<std::string>()) return PALVEX_ERROR_INVALID_ARGUMENT;
    text = target.member->second.get<std::string>();
    return PALVEX_SUCCESS;
  });
}

int32_t CJSONParser::GetArraySize(const std::string& path, int32_t* count) {
  if (count == nullptr) return PALVEX_ERROR_INVALID_ARGUMENT;
  *count = 0;
  return Guarded([&]() -> int32_t {
    Target target;
    const int32_t result = Walk(Root(), path, target);
    if (result != PALVEX_SUCCESS) return result;
    if (!target.member->second.is<picojson::array>()) return PALVEX_ERROR_INVALID_ARGUMENT;
    *count = static_cast<int32_t>(target.member->second.get<picojson::array>().size());
    return PALVEX_SUCCESS;
  });
}

int32_t CJSONParser::GetArrayString(const std::string& path, uint32_t index,
                                    const std::string& subPath, std::string& text) {
  // Unlike GetString, the text keeps what it held unless a string is found.
  return Guarded([&]() -> int32_t {
    Target target;
    int32_t result = Walk(Root(), path, target);
    if (result != PALVEX_SUCCESS) return result;
    if (!target.member->second.is<picojson::array>()) return PALVEX_ERROR_INVALID_ARGUMENT;
    picojson::array& elements = target.member->second.get<picojson::array>();
    if (index >= elements.size()) return PALVEX_SUCCESS;  // past the end: nothing to read
    picojson::value& element = elements[index];
    if (!element.is<picojson::object>()) return PALVEX_ERROR_INVALID_ARGUMENT;
    result = Walk(element.get<picojson::object>(), subPath, target);
    if (result != PALVEX_SUCCESS) return result;
    if (!target.member->second.is<std::string>()) return PALVEX_ERROR_INVALID_ARGUMENT;
    text = target.member->second.get<std::string>();
    return PALVEX_SUCCESS;
  });
}

int32_t CJSONParser::ReplaceString(const std::string& path, const std::string& value) {
  DropKeptText();  // whatever the outcome: a kept text must never outlive a change
  if (path.empty()) return PALVEX_ERROR_INVALID_ARGUMENT;
  if (MemberCount() == 0) return PALVEX_ERROR_NO_DATA;
  return Guarded([&]() -> int32_t {
    Target target;
    const int32_t result = Walk(Root(), path, target);
    if (result != PALVEX_SUCCESS) return result;
    if (!target.member->second.is<std::string>()) return PALVEX_ERROR_INVALID_ARGUMENT;
    std::string replacement(value);  // copied first: a failed copy changes nothing
    target.member->second.get<std::string>().swap(replacement);
    return PALVEX_SUCCESS;
  });
}

int32_t CJSONParser::SetString(const std::string& path, const std::string& value) {
  DropKeptText();  // whatever the outcome: a kept text must never outlive a change
  if (path.empty()) return PALVEX_ERROR_INVALID_ARGUMENT;
  // A path of n elements puts the string n objects deep; deeper than a text may nest
  // would make a document that cannot be parsed back and that recursion could not bear.
  if (ElementCount(path) > kJsonMaxDepth) return PALVEX_ERROR_INVALID_ARGUMENT;
  return Guarded([&]() -> int32_t {
    Members* current = &Root();
    for (KeyPath elements(path);; elements.Next()) {
      const std::string_view head = elements.Head();
      const auto found = Find(*current, head);
      if (found == current->end()) {
        // An empty element matches no member, yet a member with the empty name may
        // exist (from a parsed text); adding one would overwrite it.
        if (head.empty() && current->count(std::string()) != 0) {
          return PALVEX_ERROR_INVALID_ARGUMENT;
        }
        picojson::value created = NewChain(elements, value);
        current->emplace(std::string(head), std::move(created));
        return PALVEX_SUCCESS;
      }
      // Never overwrites: the last member must not exist, and every one before it must
      // hold an object.
      if (elements.AtLast() || !found->second.is<picojson::object>()) {
        return PALVEX_ERROR_INVALID_ARGUMENT;
      }
      current = &found->second.get<picojson::object>();
    }
  });
}

int32_t CJSONParser::Remove(const std::string& path) {
  DropKeptText();  // whatever the outcome: a kept text must never outlive a change
  if (path.empty()) return PALVEX_ERROR_INVALID_ARGUMENT;
  return Guarded([&]() -> int32_t {
    Target target;
    const int32_t result = Walk(Root(), path, target);
    if (result != PALVEX_SUCCESS) return result;
    target.parent->erase(target.member);
    return PALVEX_SUCCESS;
  });
}
