// The document's life: construction, copying, moving, emptying, slot 0.
#include "json/json_parser.h"

#include <picojson.h>

#include <utility>

CJSONParser::CJSONParser() : root(std::make_unique<picojson::value>(picojson::object())) {}

CJSONParser::CJSONParser(const CJSONParser& other)
    : root(std::make_unique<picojson::value>(picojson::object())) {
  if (other.root) *root = *other.root;
}

CJSONParser& CJSONParser::operator=(const CJSONParser& other) {
  if (this != &other) {
    // Copy first so that a failed copy leaves this document as it was.
    CJSONParser copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The kept text of slot 3 never travels with a copy or a move: it belongs to one pair of
// calls on one object.
CJSONParser::CJSONParser(CJSONParser&& other) noexcept : root(std::move(other.root)) {
  other.DropKeptText();
}

CJSONParser& CJSONParser::operator=(CJSONParser&& other) noexcept {
  root = std::move(other.root);
  DropKeptText();
  other.DropKeptText();
  return *this;
}

CJSONParser::~CJSONParser() = default;

void* CJSONParser::DeletingDestructor(uint32_t /*flags*/) {
  // The engine owns every document it hands out: a host's "delete" changes nothing.
  return this;
}

void CJSONParser::Clear() {
  DropKeptText();
  if (root) root->get<picojson::object>().clear();
}

void CJSONParser::DropKeptText() noexcept {
  hasKeptText = false;
  std::string().swap(keptText);
}

size_t CJSONParser::MemberCount() const { return root ? root->get<picojson::object>().size() : 0; }

CJSONParser::Members& CJSONParser::Root() {
  if (!root) root = std::make_unique<picojson::value>(picojson::object());
  return root->get<picojson::object>();
}
