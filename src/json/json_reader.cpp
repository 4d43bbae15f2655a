#include "json/json_reader.h"

#include <picojson.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

bool IsSpace(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

bool IsNumberByte(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == 'e' || byte == 'E' ||
         byte == '.';
}

int HexDigit(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

class Reader {
 public:
  Reader(const uint8_t* begin, const uint8_t* end) : at(begin), end(end) {}

  // Reads a value into `out`, replacing what it held: a string, array or object there
  // lends its storage to one of the same kind, the rest is freed.
  bool Value(picojson::value& out) {
    SkipSpace();
    if (at == end) return false;
    const uint8_t first = *at++;
    switch (first) {
      case 'n': return Literal("ull") && (out = picojson::value(), true);
      case 'f': return Literal("alse") && (out = picojson::value(false), true);
      case 't': return Literal("rue") && (out = picojson::value(true), true);
      case '"': {
        if (out.is<std::string>()) {
          out.get<std::string>().clear();
        } else {
          out = picojson::value(picojson::string_type, false);
        }
        std::string& text = out.get<std::string>();
        if (!String(text)) return false;
        if (Oversized(text.capacity(), text.size())) text.shrink_to_fit();
        return true;
      }
      case '[': return Array(out);
      case '{': return Object(out);
      default:
        if ((first >= '0' && first <= '9') || first == '-') {
          --at;
          return Number(out);
        }
        return false;
    }
  }

 private:
  void SkipSpace() {
    while (at != end && IsSpace(*at)) ++at;
  }

  bool Expect(uint8_t byte) {
    SkipSpace();
    if (at == end || *at != byte) return false;
    ++at;
    return true;
  }

  bool Literal(const char* rest) {
    for (; *rest != '\0'; ++rest, ++at) {
      if (at == end || *at != static_cast<uint8_t>(*rest)) return false;
    }
    return true;
  }

  // The bytes after an opening quote up to the closing one, escapes resolved.
  bool String(std::string& out) {
    for (;;) {
      const uint8_t* run = at;
      while (at != end && *at >= 0x20 && *at != '"' && *at != '\\') ++at;
      out.append(run, at);
      if (at == end) return false;
      const uint8_t byte = *at++;
      if (byte == '"') return true;
      if (byte != '\\' || at == end) return false;  // a control byte, or the text ends
      switch (*at++) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u':
          if (!CodePoint(out)) return false;
          break;
        default: return false;
      }
    }
  }

  int QuadHex() {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at == end) return -1;
      const int digit = HexDigit(*at);
      if (digit < 0) return -1;
      ++at;
      value = value * 16 + digit;
    }
    return value;
  }

  // "\u" and its digits (a surrogate pair as two), appended as UTF-8.
  bool CodePoint(std::string& out) {
    int code = QuadHex();
    if (code < 0) return false;
    if (code >= 0xD800 && code <= 0xDFFF) {
      if (code >= 0xDC00) return false;  // the second half of a pair came first
      if (at == end || *at != '\\') return false;
      ++at;
      if (at == end || *at != 'u') return false;
      ++at;
      const int second = QuadHex();
      if (second < 0xDC00 || second > 0xDFFF) return false;
      code = (((code - 0xD800) << 10) | ((second - 0xDC00) & 0x3FF)) + 0x10000;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else {
      if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      } else {
        if (code < 0x10000) {
          out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        } else {
          out.push_back(static_cast<char>(0xF0 | (code >> 18)));
          out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      }
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
  }

  // picojson takes every byte that may occur in a number and leaves the judgement to
  // strtod, with the decimal point of the current locale: so does this.
  bool Number(picojson::value& out) {
    std::string number;
    for (; at != end && IsNumberByte(*at); ++at) {
      if (*at == '.') {
        number += std::localeconv()->decimal_point;
      } else {
        number.push_back(static_cast<char>(*at));
      }
    }
    if (number.empty()) return false;
    char* stop = nullptr;
    const double parsed = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size()) return false;
    out = picojson::value(parsed);  // throws std::overflow_error beyond a double's range
    return true;
  }

  // Storage kept from a larger value that a far smaller one would hold on to.
  static bool Oversized(size_t capacity, size_t size) {
    return capacity > kKeptCapacity && capacity / 2 > size;
  }

  // Items beyond those of the array `out` held wait on one stack shared by all arrays,
  // so that an array is made once at its final size.
  bool Array(picojson::value& out) {
    if (arrays == picojson::DEFAULT_MAX_DEPTHS) return false;  // picojson's array limit
    ++arrays;
    picojson::array held;
    if (out.is<picojson::array>()) {
      held.swap(out.get<picojson::array>());
    } else {
      out = picojson::value(picojson::array_type, false);
    }
    const size_t base = pending.size();
    size_t count = 0;
    if (!Expect(']')) {
      do {
        if (count < held.size()) {
          if (!Value(held[count])) return false;
        } else {
          picojson::value item;
          if (!Value(item)) return false;
          pending.push_back(std::move(item));
        }
        ++count;
      } while (Expect(','));
      if (!Expect(']')) return false;
    }
    if (count < held.size()) held.resize(count);
    held.reserve(count);
    for (size_t i = base; i < pending.size(); ++i) held.push_back(std::move(pending[i]));
    pending.resize(base);
    if (Oversized(held.capacity(), held.size())) held.shrink_to_fit();
    out.get<picojson::array>().swap(held);
    --arrays;
    return true;
  }

  // A key that repeats takes the last value, as in picojson. The members `out` held lend
  // their nodes, in order, to the members read; those left over are freed.
  bool Object(picojson::value& out) {
    if (arrays == picojson::DEFAULT_MAX_DEPTHS) return false;
    picojson::object held;
    if (out.is<picojson::object>()) {
      held.swap(out.get<picojson::object>());
    } else {
      out = picojson::value(picojson::object_type, false);
    }
    picojson::object& members = out.get<picojson::object>();
    if (Expect('}')) return true;
    do {
      std::string key;
      if (!Expect('"') || !String(key) || !Expect(':')) return false;
      // A text written by a serializer has its keys in order: each goes at the end.
      picojson::value* slot = nullptr;
      if (!members.empty() && !(members.rbegin()->first < key)) {
        slot = &members[key];
      } else if (held.empty()) {
        slot = &members.emplace_hint(members.end(), std::move(key), picojson::value())->second;
      } else {
        picojson::object::node_type node = held.extract(held.begin());
        node.key().swap(key);
        slot = &members.insert(members.end(), std::move(node))->second;
      }
      if (!Value(*slot)) return false;
    } while (Expect(','));
    return Expect('}');
  }

  static constexpr size_t kKeptCapacity = 256;  // bytes of a string, items of an array

  const uint8_t* at;
  const uint8_t* const end;
  size_t arrays = 0;  // arrays around the value being read
  std::vector<picojson::value> pending;
};

}  // namespace

bool ReadJsonValue(const uint8_t* begin, const uint8_t* end, picojson::value& out,
                   std::map<std::string, picojson::value>* previous) {
  if (previous != nullptr && !previous->empty()) {
    out = picojson::value(picojson::object_type, false);
    out.get<picojson::object>().swap(*previous);
  }
  return Reader(begin, end).Value(out);
}
