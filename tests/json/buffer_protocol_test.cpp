// The caller's buffer (slots 3, 4 and 6): the needed size is stored before the buffer is
// tested; too small gives -5001 and leaves it untouched; exact and larger buffers get the
// text with (GetString) or without (Serialize, GetArrayString) what follows it written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "support/result_assert.h"

namespace {

// Checks what three host calls do to a caller's buffer, byte by byte. A case holds the call, the
// buffer offered and the expected result, needed size and bytes afterwards; RunCase parses a fresh
// document, makes the call on storage filled with a marker and compares all three. Small lambdas
// give the calls one signature, so a single runner serves every table. The tables differ in what
// follows the text: Serialize counts no terminator, GetString writes one and clears the rest, and
// GetArrayString counts one without writing it. The last two tests cover an empty document, a
// missing size output and the usual query-then-fetch sequence.
constexpr char kFill = '#';
constexpr uint32_t kSlack = 4;  // bytes past the given size that must never be written

// The sizes in the tables come from here: "X1-20" needs 5 + 1 = 6 bytes, "abc" needs 3 + 1 = 4 and
// the empty string needs 1.
const std::string kFixture = R"({"Empty":"","List":[{"name":"abc"}],"Model":"X1-20"})";

// One host call with a buffer of `size` bytes (or none) and the needed-size output.
using Call = std::function<int32_t(IJSONParser&, char*, uint32_t, uint32_t*)>;

// The contents must be exactly size + kSlack bytes long, also for a null buffer, where the storage
// exists but is not passed to the call.
struct Case {
  const char* name;
  Call call;
  bool nullBuffer;
  uint32_t size;
  int32_t expected;
  uint32_t needed;       // 12345 where it must stay untouched
  std::string contents;  // the first size + kSlack bytes afterwards
};

std::string Filled(size_t count) { return std::string(count, kFill); }
std::string Zeros(size_t count) { return std::string(count, '\0'); }

void RunCase(const Case& c) {
  CJSONParser document = Document(kFixture);
  // The call is told only c.size, so a write of up to four bytes past it lands in the slack and
  // shows in the comparison instead of corrupting memory.
  std::vector<char> storage(c.size + kSlack, kFill);
  uint32_t needed = 12345;
  EXPECT_RESULT(c.expected,
                c.call(document, c.nullBuffer ? nullptr : storage.data(), c.size, &needed))
      << c.name;
  EXPECT_EQ(c.needed, needed) << c.name;
  // Built from iterators, so zero bytes are compared too and do not end the text early.
  EXPECT_EQ(c.contents, std::string(storage.begin(), storage.end())) << c.name;
}

const Call kSerialize = [](IJSONParser& d, char* b, uint32_t s, uint32_t* n) {
  return d.Serialize(reinterpret_cast<uint8_t*>(b), s, n);
};
const Call kGetModel = [](IJSONParser& d, char* b, uint32_t s, uint32_t* n) {
  return d.GetString("Model", 5, b, s, n);
};
const Call kGetEmpty = [](IJSONParser& d, char* b, uint32_t s, uint32_t* n) {
  return d.GetString("Empty", 5, b, s, n);
};
// The lookup fails before any size is known, so the needed size must keep its marker.
const Call kGetMissing = [](IJSONParser& d, char* b, uint32_t s, uint32_t* n) {
  return d.GetString("Missing", 7, b, s, n);
};
const Call kArrayName = [](IJSONParser& d, char* b, uint32_t s, uint32_t* n) {
  return d.GetArrayString("List", 4, 0, "name", 4, b, s, n);
};
// The list has one element, so index 1 is the first one past the end.
const Call kArrayPastEnd = [](IJSONParser& d, char* b, uint32_t s, uint32_t* n) {
  return d.GetArrayString("List", 4, 1, "name", 4, b, s, n);
};

// One byte short writes nothing at all, not a cut-off text. The size is tested before the pointer:
// a null buffer of size 0 is "too small", and one of size n is an invalid argument, with the
// needed size stored in both cases.
TEST(BufferProtocolTest, Serialize) {
  const uint32_t n = static_cast<uint32_t>(kFixture.size());
  const Case cases[] = {
      {"size query", kSerialize, true, 0, PALVEX_ERROR_BUFFER_TOO_SMALL, n, Filled(kSlack)},
      {"one byte short", kSerialize, false, n - 1, PALVEX_ERROR_BUFFER_TOO_SMALL, n,
       Filled(n - 1 + kSlack)},
      {"exact, no terminator", kSerialize, false, n, PALVEX_SUCCESS, n, kFixture + Filled(kSlack)},
      {"larger, rest kept", kSerialize, false, n + 3, PALVEX_SUCCESS, n,
       kFixture + Filled(3 + kSlack)},
      {"null buffer big enough", kSerialize, true, n, PALVEX_ERROR_INVALID_ARGUMENT, n,
       Filled(n + kSlack)},
  };
  for (const Case& c : cases) RunCase(c);
}

// With size 9 the five text bytes are followed by four zeros, so the whole given size is
// overwritten, not just the 6 bytes needed. Callers must not keep other data behind the text in
// the same buffer.
TEST(BufferProtocolTest, GetStringTerminatesAndClears) {
  const Case cases[] = {
      {"size query", kGetModel, true, 0, PALVEX_ERROR_BUFFER_TOO_SMALL, 6, Filled(kSlack)},
      {"text length only", kGetModel, false, 5, PALVEX_ERROR_BUFFER_TOO_SMALL, 6,
       Filled(5 + kSlack)},
      {"exact", kGetModel, false, 6, PALVEX_SUCCESS, 6, "X1-20" + Zeros(1) + Filled(kSlack)},
      {"larger, all cleared", kGetModel, false, 9, PALVEX_SUCCESS, 6,
       "X1-20" + Zeros(4) + Filled(kSlack)},
      {"null buffer big enough", kGetModel, true, 6, PALVEX_ERROR_INVALID_ARGUMENT, 6,
       Filled(6 + kSlack)},
      {"empty string", kGetEmpty, false, 1, PALVEX_SUCCESS, 1, Zeros(1) + Filled(kSlack)},
      {"empty string, no room", kGetEmpty, true, 0, PALVEX_ERROR_BUFFER_TOO_SMALL, 1,
       Filled(kSlack)},
      {"failed lookup", kGetMissing, false, 8, PALVEX_ERROR_NOT_FOUND, 12345, Filled(8 + kSlack)},
  };
  for (const Case& c : cases) RunCase(c);
}

// With size 4 the fourth byte still holds the marker after "abc", so a caller that wants a C
// string must zero the buffer first. Past the end the call reports 1, the size of an empty text
// with its terminator, and writes nothing.
TEST(BufferProtocolTest, GetArrayStringCountsButWritesNoTerminator) {
  const Case cases[] = {
      {"size query", kArrayName, true, 0, PALVEX_ERROR_BUFFER_TOO_SMALL, 4, Filled(kSlack)},
      {"text length only", kArrayName, false, 3, PALVEX_ERROR_BUFFER_TOO_SMALL, 4,
       Filled(3 + kSlack)},
      {"exact", kArrayName, false, 4, PALVEX_SUCCESS, 4, "abc" + Filled(1 + kSlack)},
      {"larger, not cleared", kArrayName, false, 7, PALVEX_SUCCESS, 4, "abc" + Filled(4 + kSlack)},
      {"null buffer big enough", kArrayName, true, 4, PALVEX_ERROR_INVALID_ARGUMENT, 4,
       Filled(4 + kSlack)},
      {"past the end", kArrayPastEnd, false, 5, PALVEX_SUCCESS, 1, Filled(5 + kSlack)},
      {"past the end, size query", kArrayPastEnd, true, 0, PALVEX_ERROR_BUFFER_TOO_SMALL, 1,
       Filled(kSlack)},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(BufferProtocolTest, EmptyDocumentAndMissingOutput) {
  CJSONParser empty;
  char buffer[8] = "#######";
  uint32_t needed = 12345;
  // An empty document is refused before the size is stored, so there is no size query to make on
  // it.
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA,
                empty.Serialize(reinterpret_cast<uint8_t*>(buffer), 8, &needed));
  EXPECT_EQ(12345u, needed);
  EXPECT_STREQ(buffer, "#######");
  CJSONParser document = Document(kFixture);
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT,
                document.Serialize(reinterpret_cast<uint8_t*>(buffer), 8, nullptr));
  EXPECT_STREQ(buffer, "#######");
}

TEST(BufferProtocolTest, TwoCallsOfTheProtocolGiveTheWholeText) {
  CJSONParser document = Document(kFixture);
  uint32_t needed = 0;
  // ASSERT rather than EXPECT, because the size stored here decides the allocation that follows.
  ASSERT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL, document.Serialize(nullptr, 0, &needed));
  std::vector<uint8_t> exact(needed);  // exactly the size: an overrun shows under ASan
  ASSERT_RESULT(PALVEX_SUCCESS, document.Serialize(exact.data(), needed, &needed));
  EXPECT_EQ(kFixture, std::string(exact.begin(), exact.end()));

  ASSERT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL, document.GetString("Model", 5, nullptr, 0, &needed));
  // Six bytes, terminator included, which is why the result can be compared as a C string, unlike
  // the serialized bytes above.
  std::vector<char> text(needed);
  ASSERT_RESULT(PALVEX_SUCCESS, document.GetString("Model", 5, text.data(), needed, &needed));
  EXPECT_STREQ(text.data(), "X1-20");
}

}  // namespace
