// The JSON document object as a host uses it: a text is parsed, then a run of slot 1 to 9
// operations with fuzzed keys, lengths and buffer sizes. Checked on every step: result
// codes, the buffer protocol (needed size, -5001 with the buffer untouched, nothing written
// past the stated size, guard bytes on both sides), that a failed operation leaves the
// document as it was, that strings read back as written, and that serialized text parses
// back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_buffer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "guarded_buffer.h"
#include "json/json_parser.h"
#include "palvex/palvex.h"

namespace {

// Drives one JSON document through a sequence of operations chosen by the input and aborts at the
// first broken rule. The same object is used in two ways: through the host interface, with raw
// pointers, lengths and buffer sizes, and through the engine's own methods, which take strings.
// The engine's answer mostly serves as the expected value for the host call, so the two forms are
// tested against each other. The checks share the document and the input, so each one starts from
// the state and the read position that the previous one left. kUntouched is put into size outputs
// before a call to show whether the call stored anything.
constexpr uint32_t kUntouched = 0xDEADBEEFu;

// Keys that a text is likely to hold, and the path forms that matter; other keys are
// raw bytes of the input.
const char* const kKeys[] = {"a",     "b",  "a/b",  "a/b/c", "Rev", "FormatName", "list",
                             "list/", "/a", "a//b", "",      "/",   "x"};
// 13 keys, so Key has 14 choices: 0 to 12 pick from the table and 13 reads raw text. Adding a key
// shifts the meaning of stored input bytes.
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Raw keys may hold zero bytes, which is why callers of the zero-ended host forms cut the key at
// the first zero for the engine form.
std::string Key(FuzzInput& in) {
  const size_t choice = in.Byte() % (kKeyCount + 1);
  return choice < kKeyCount ? std::string(kKeys[choice]) : in.ShortText();
}

// A buffer size near the needed size, or any size.
uint32_t BufferSize(FuzzInput& in, uint32_t needed) {
  // For a needed size of 5 the choices give 4, 5, 6 to 13, 0, or 0 to 255. The first one tests for
  // 0 because 0 - 1 would wrap to 0xFFFFFFFF and ask for a huge buffer.
  switch (in.Byte() % 5) {
    case 0: return needed == 0 ? 0 : needed - 1;
    case 1: return needed;
    case 2: return needed + 1 + in.Byte() % 8;
    case 3: return 0;
    default: return in.Byte();
  }
}

// Whether a walk can reach what a path names: SetString creates members for empty
// elements (a "/" at the start or two in a row), which no walk matches.
bool Reachable(const std::string& path) {
  // "/a", "a//b" and the empty path are rejected. A slash at the end passes, so after a successful
  // SetString "list/" must read back.
  return !path.empty() && path[0] != '/' && path.find("//") == std::string::npos;
}

// The document as text; empty for an empty document.
std::string Text(CJSONParser& document) {
  ByteBuffer text;
  const int32_t result = document.Serialize(text);
  FUZZ_CHECK(result == PALVEX_SUCCESS || (result == PALVEX_ERROR_NO_DATA && text.Empty()),
             "engine serialize");
  // Compared as two truth values, so it fails both when a document with members reports no data
  // and when an empty one reports success.
  FUZZ_CHECK((result == PALVEX_ERROR_NO_DATA) == (document.MemberCount() == 0),
             "-6000 exactly for an empty document");
  return text.ToString();
}

// Compares serialized text with serialized text, never with the input, so spacing in the parsed
// original does not matter. An empty document has no text to parse back and is skipped.
void CheckRoundTrip(CJSONParser& document) {
  const std::string text = Text(document);
  if (text.empty()) return;
  CJSONParser again;
  FUZZ_CHECK(again.Parse(ByteBuffer(text)) == PALVEX_SUCCESS, "serialized text parses");
  FUZZ_CHECK(Text(again) == text, "parse and serialize give the same text back");
  CJSONParser copy(document);
  FUZZ_CHECK(Text(copy) == text, "a copy holds the same document");
}

// Follows a host's two steps: ask for the size with a null buffer, then call again with a buffer
// that may be too small, exact or larger.
void CheckSerialize(IJSONParser& host, CJSONParser& document, FuzzInput& in) {
  const std::string text = Text(document);
  uint32_t needed = kUntouched;
  int32_t result = host.Serialize(nullptr, 0, &needed);
  if (text.empty()) {
    FUZZ_CHECK(result == PALVEX_ERROR_NO_DATA && needed == kUntouched, "empty document");
    return;
  }
  FUZZ_CHECK(result == PALVEX_ERROR_BUFFER_TOO_SMALL && needed == text.size(), "size query");
  GuardedBuffer buffer(BufferSize(in, needed));
  // Reset so that the second call has to store the size itself; otherwise the value from the size
  // query would pass the check.
  needed = kUntouched;
  result = host.Serialize(buffer.Data(), static_cast<uint32_t>(buffer.Size()), &needed);
  FUZZ_CHECK(needed == text.size() && buffer.GuardsIntact(), "needed size, guards");
  if (buffer.Size() < text.size()) {
    FUZZ_CHECK(result == PALVEX_ERROR_BUFFER_TOO_SMALL && buffer.Untouched(), "too small");
    return;
  }
  FUZZ_CHECK(result == PALVEX_SUCCESS, "serialize into a big enough buffer");
  FUZZ_CHECK(std::memcmp(buffer.Data(), text.data(), text.size()) == 0, "the text");
  // With 12 bytes of text in a buffer of 15, bytes 12 to 14 must still hold the fill.
  FUZZ_CHECK(buffer.UntouchedFrom(text.size()), "no terminating zero, nothing behind the text");
}

void CheckGetString(IJSONParser& host, CJSONParser& document, FuzzInput& in) {
  const std::string key = Key(in);
  const std::string lookup = key.substr(0, key.find('\0'));  // the host form reads to a zero
  // One time in four 0, otherwise 1 to 256 and unrelated to the key's real length. Only zero or
  // non-zero may matter: "Rev" with length 200 must give the same result as with length 3.
  const uint32_t keyLength = in.Byte() % 4 == 0 ? 0 : static_cast<uint32_t>(in.Byte()) + 1;
  std::string expected;
  // The engine form's result and text are what the host call below is measured against.
  const int32_t expectedLookup = document.GetString(lookup, expected);

  uint32_t needed = kUntouched;
  GuardedBuffer buffer(BufferSize(in, static_cast<uint32_t>(expected.size() + 1)));
  const std::string zeroEnded = key + '\0';
  const int32_t result = host.GetString(zeroEnded.c_str(), keyLength, buffer.Chars(),
                                        static_cast<uint32_t>(buffer.Size()), &needed);
  FUZZ_CHECK(buffer.GuardsIntact(), "guards");
  // The order of these early returns is the order in which the host form must refuse: key length 0
  // on an empty document gives the invalid argument code, not the no data code.
  if (keyLength == 0) {
    FUZZ_CHECK(result == PALVEX_ERROR_INVALID_ARGUMENT && needed == kUntouched &&
                   buffer.Untouched(),
               "key length 0");
    return;
  }
  if (document.MemberCount() == 0) {
    FUZZ_CHECK(result == PALVEX_ERROR_NO_DATA && needed == kUntouched && buffer.Untouched(),
               "empty document");
    return;
  }
  if (expectedLookup != PALVEX_SUCCESS) {
    FUZZ_CHECK(result == expectedLookup && needed == kUntouched && buffer.Untouched(),
               "failed lookup writes nothing");
    return;
  }
  // "abc" needs 4 bytes: a buffer of 3 is refused untouched, one of 4 is enough.
  FUZZ_CHECK(needed == expected.size() + 1, "needed size counts the zero");
  if (buffer.Size() < needed) {
    FUZZ_CHECK(result == PALVEX_ERROR_BUFFER_TOO_SMALL && buffer.Untouched(), "too small");
    return;
  }
  FUZZ_CHECK(result == PALVEX_SUCCESS, "get into a big enough buffer");
  FUZZ_CHECK(std::memcmp(buffer.Data(), expected.data(), expected.size()) == 0, "the string");
  // Starts at the terminating zero and runs to the end of the buffer: "abc" in 6 bytes leaves 3 to
  // 5 as 0. Serialize and GetArrayString must leave those bytes alone instead.
  for (size_t i = expected.size(); i < buffer.Size(); ++i) {
    FUZZ_CHECK(buffer[i] == 0, "the rest of the buffer cleared");
  }
}

void CheckArrays(IJSONParser& host, CJSONParser& document, FuzzInput& in) {
  const std::string key = Key(in);
  const std::string zeroEnded = key + '\0';
  // A negative start value shows a missing store, because the count must be 0 after a failure and
  // at least 0 after a success.
  int32_t count = -7;
  // Key length 1 is passed whatever the key's length. The engine form gets the key up to its first
  // zero, so the results agree only if the host form reads that far too.
  const int32_t sizeResult = host.GetArraySize(zeroEnded.c_str(), 1, &count);
  int32_t expectedCount = -7;
  FUZZ_CHECK(sizeResult == document.GetArraySize(key.substr(0, key.find('\0')), &expectedCount) &&
                 count == expectedCount,
             "host and engine forms agree");
  FUZZ_CHECK(sizeResult == PALVEX_SUCCESS ? count >= 0 : count == 0, "count 0 after a failure");

  // Half the time 0 to 3, likely to hit an element; otherwise any 32-bit value, to try indexes far
  // past the end.
  const uint32_t index = in.Bool() ? in.Byte() % 4 : in.U32();
  const std::string subKey = Key(in);
  const std::string subZeroEnded = subKey + '\0';
  // A marker that shows whether the engine form wrote a text at all; it must survive a failure.
  std::string expected = "kept";
  const int32_t expectedResult =
      document.GetArrayString(key.substr(0, key.find('\0')), index,
                              subKey.substr(0, subKey.find('\0')), expected);
  uint32_t needed = kUntouched;
  GuardedBuffer buffer(BufferSize(in, static_cast<uint32_t>(expected.size() + 1)));
  const int32_t result =
      host.GetArrayString(zeroEnded.c_str(), 1, index, subZeroEnded.c_str(), 1, buffer.Chars(),
                          static_cast<uint32_t>(buffer.Size()), &needed);
  FUZZ_CHECK(buffer.GuardsIntact(), "guards");
  if (expectedResult != PALVEX_SUCCESS) {
    FUZZ_CHECK(result == expectedResult && needed == kUntouched && buffer.Untouched(),
               "failed lookup writes nothing");
    FUZZ_CHECK(expected == "kept", "the engine form keeps its text on a failure");
    return;
  }
  // An index past the end may succeed without setting the text. With count 2 and index 5, expected
  // stays "kept" and the host form must report an empty string, needed size 1. The index test is
  // needed because an element may really hold "kept"; its length is then 4.
  const size_t length =
      expected == "kept" && sizeResult == PALVEX_SUCCESS && index >= static_cast<uint32_t>(count)
          ? 0
          : expected.size();
  FUZZ_CHECK(needed == length + 1, "needed size counts a zero it does not write");
  if (buffer.Size() < needed) {
    FUZZ_CHECK(result == PALVEX_ERROR_BUFFER_TOO_SMALL && buffer.Untouched(), "too small");
    return;
  }
  FUZZ_CHECK(result == PALVEX_SUCCESS, "get into a big enough buffer");
  FUZZ_CHECK(std::memcmp(buffer.Data(), expected.data(), length) == 0, "the string");
  // "abc" has needed size 4 but only 3 bytes are written, so byte 3 still holds the fill.
  FUZZ_CHECK(buffer.UntouchedFrom(length), "no zero written, the buffer not cleared");
}

// Slots 7 to 9: exactly keyLength bytes of key and valueLength bytes of value.
void CheckChange(IJSONParser& host, CJSONParser& document, uint8_t slot, FuzzInput& in) {
  const std::string key = Key(in);
  // Read for Remove as well, which ignores it, so the three slots consume the input in the same
  // layout.
  const std::string value = in.Bool() ? std::string() : in.ShortText();
  // Taken before the change, to compare with after a failure.
  const std::string before = Text(document);
  int32_t result = 0;
  // Heap copies of exactly the given size: any read past them is caught.
  const std::vector<char> keyBytes(key.begin(), key.end());
  const std::vector<char> valueBytes(value.begin(), value.end());
  // data() of an empty vector may be null; the literal gives a valid pointer to go with length 0,
  // so null is not what gets tested here.
  const char* keyData = keyBytes.empty() ? "" : keyBytes.data();
  const char* valueData = valueBytes.empty() ? "" : valueBytes.data();
  const auto keyLength = static_cast<uint32_t>(key.size());
  const auto valueLength = static_cast<uint32_t>(value.size());
  switch (slot) {
    case 7: result = host.ReplaceString(keyData, keyLength, valueData, valueLength); break;
    case 8: result = host.SetString(keyData, keyLength, valueData, valueLength); break;
    default: result = host.Remove(keyData, keyLength); break;
  }
  FUZZ_CHECK(result == PALVEX_SUCCESS || result == PALVEX_ERROR_INVALID_ARGUMENT ||
                 result == PALVEX_ERROR_NO_DATA || result == PALVEX_ERROR_NOT_FOUND ||
                 result == PALVEX_ERROR_UNSUPPORTED,
             "change result is one of the listed codes");
  if (key.empty()) FUZZ_CHECK(result == PALVEX_ERROR_INVALID_ARGUMENT, "key length 0");
  if (result != PALVEX_SUCCESS) {
    // This covers a SetString that fails partway along a path: members it created on the way must
    // be gone again.
    FUZZ_CHECK(Text(document) == before, "a failed change leaves the document as it was");
    return;
  }
  std::string now;
  // The whole key is looked up, zero bytes included, because the change operations take the key by
  // length and do not stop at a zero.
  const int32_t lookup = document.GetString(key, now);
  if (slot == 9) {
    // Expected even when the last member was removed: the engine form answers not found where the
    // host's GetString reports no data for an empty document.
    FUZZ_CHECK(lookup == PALVEX_ERROR_NOT_FOUND, "a removed member is gone");
  } else if (slot == 7 || Reachable(key)) {
    // A successful replace has found its path, so it must read back in any case. SetString may
    // succeed on a path such as "/a" that no lookup reaches, so only reachable keys are checked.
    FUZZ_CHECK(lookup == PALVEX_SUCCESS && now == value, "the string reads back as written");
  }
  if (slot == 7) FUZZ_CHECK(document.MemberCount() != 0, "replace needs members");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzInput in(bytes, size);
  CJSONParser document;
  // A second name for the same object, so a change made through one is seen through the other.
  IJSONParser& host = document;

  // The first text, of a length from the input.
  const std::vector<uint8_t> text = in.Bytes(in.U16());
  // With no text the parse is skipped and the operations start on an empty document.
  if (!text.empty()) {
    const std::vector<uint8_t> exact(text);  // read past its end is caught
    const int32_t result = host.Parse(exact.data(), static_cast<uint32_t>(exact.size()));
    FUZZ_CHECK(result == PALVEX_SUCCESS || result == PALVEX_ERROR_MALFORMED ||
                   result == PALVEX_ERROR_UNSUPPORTED,
               "parse result");
    if (result != PALVEX_SUCCESS) FUZZ_CHECK(document.MemberCount() == 0, "a failed parse empties");
  }
  CheckRoundTrip(document);

  // Each turn consumes at least the slot byte, so the loop ends with the input. Arguments missing
  // at the end read as zeros or empty pieces.
  while (!in.Empty()) {
    const uint8_t slot = static_cast<uint8_t>(in.Byte() % 10);
    switch (slot) {
      case 0: CheckRoundTrip(document); break;
      case 1:
        host.Clear();
        FUZZ_CHECK(document.MemberCount() == 0, "clear empties");
        break;
      case 2: {
        const std::vector<uint8_t> next = in.ShortBytes();
        const std::string before = Text(document);
        const int32_t result =
            host.Parse(next.empty() ? nullptr : next.data(), static_cast<uint32_t>(next.size()));
        // Two kinds of refusal: no data at all must keep the old document, while a text that fails
        // to parse must leave it empty, unlike a failed change, which keeps it.
        if (next.empty()) {
          FUZZ_CHECK(result == PALVEX_ERROR_INVALID_ARGUMENT && Text(document) == before,
                     "no data: refused, document kept");
        } else if (result != PALVEX_SUCCESS) {
          FUZZ_CHECK(document.MemberCount() == 0, "a failed parse empties");
        }
        break;
      }
      case 3: CheckSerialize(host, document, in); break;
      case 4: CheckGetString(host, document, in); break;
      case 5:
      case 6: CheckArrays(host, document, in); break;
      // Slots 7, 8 and 9: replace, set and remove.
      default: CheckChange(host, document, slot, in); break;
    }
  }
  // Covers the state left by the last operation, which no later step would look at.
  CheckRoundTrip(document);
  return 0;
}
