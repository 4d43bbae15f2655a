// Parse and Serialize, in the engine's forms (slots 10, 11) and the host's (slot 2): what a
// text turns into, what is refused, and the state a failure leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_fixture.h"
#include "support/result_assert.h"

namespace {

// Put into a document before the parse under test, so that members surviving a call that should
// replace or clear them become visible.
const std::string kHeld = R"({"Model":"X1"})";

// Parsing stops at the end of the first object and succeeds whatever bytes follow. Each row parses
// over a document that already holds a member, so the expected text also shows that the old
// content is replaced, not merged.
TEST(ParseTest, WellFormedObjectsAndWhatFollowsThem) {
  const struct Case {
    const char* name;
    // A counted string, since a row may contain zero bytes: the one built with length 11 is the 9
    // bytes of the object plus two zeros.
    std::string text;
    // An object without members serializes to nothing, so "{}" comes back as "" and not as "{}".
    std::string serialized;  // "" for an empty document
  } cases[] = {
      {"empty object", "{}", ""},
      {"members come out in name order", R"({"b":"2","a":"1","B":"0"})",
       R"({"B":"0","a":"1","b":"2"})"},
      {"every kind of value", R"({"n":1.5,"t":true,"f":false,"z":null,"l":[1,"s",{}],"o":{}})",
       R"({"f":false,"l":[1,"s",{}],"n":1.5,"o":{},"t":true,"z":null})"},
      {"white space around and inside", " \t\r\n{ \"a\" : [ 1 , 2 ] }", R"({"a":[1,2]})"},
      {"trailing white space", "{\"a\":\"b\"}  \n", R"({"a":"b"})"},
      {"trailing zero bytes", std::string("{\"a\":\"b\"}\0\0", 11), R"({"a":"b"})"},
      {"trailing other bytes", "{\"a\":\"b\"}garbage{[", R"({"a":"b"})"},
      {"a second object is ignored", R"({"a":"b"}{"c":"d"})", R"({"a":"b"})"},
      {"escapes", R"({"s":"q\"b\\s\/n\nu\u00e9z\u0000"})",
       "{\"s\":\"q\\\"b\\\\s\\/n\\nu\xC3\xA9z\\u0000\"}"},
  };
  for (const Case& c : cases) {
    CJSONParser document = Document(kHeld);
    EXPECT_RESULT(PALVEX_SUCCESS, document.Parse(ByteBuffer(c.text))) << c.name;
    EXPECT_EQ(c.serialized, Text(document)) << c.name;
  }
}

// A refused text does not bring the old content back: the document held a member before the call
// and must hold none after it.
TEST(ParseTest, RefusedTextsLeaveTheDocumentEmpty) {
  const struct Case {
    const char* name;
    std::string text;
    int32_t expected;
  } cases[] = {
      {"white space only", " \r\n\t ", PALVEX_ERROR_MALFORMED},
      {"missing value", R"({"a":})", PALVEX_ERROR_MALFORMED},
      {"unterminated object", R"({"a":"b")", PALVEX_ERROR_MALFORMED},
      {"unterminated string", R"({"a":"b)", PALVEX_ERROR_MALFORMED},
      {"unquoted name", R"({a:"b"})", PALVEX_ERROR_MALFORMED},
      {"trailing comma", R"({"a":"b",})", PALVEX_ERROR_MALFORMED},
      {"raw control byte in a string", "{\"a\":\"\x01\"}", PALVEX_ERROR_MALFORMED},
      {"bad escape", R"({"a":"\x"})", PALVEX_ERROR_MALFORMED},
      {"lone low surrogate", R"({"a":"\udc00"})", PALVEX_ERROR_MALFORMED},
      {"zero byte first", std::string("\0{}", 3), PALVEX_ERROR_MALFORMED},
      // The root must stay an object.
      {"top-level array", R"([{"a":"b"}])", PALVEX_ERROR_MALFORMED},
      {"top-level empty array", "[]", PALVEX_ERROR_MALFORMED},
      {"top-level string", R"("text")", PALVEX_ERROR_MALFORMED},
      {"top-level number", "12", PALVEX_ERROR_MALFORMED},
      {"top-level true", "true", PALVEX_ERROR_MALFORMED},
      {"top-level null", "null", PALVEX_ERROR_MALFORMED},
      // picojson throws on these; the throw must not leave Parse.
      {"number beyond a double", R"({"n":1e999})", PALVEX_ERROR_MALFORMED},
      {"negative number beyond a double", R"({"a":"b","n":[-1e400]})", PALVEX_ERROR_MALFORMED},
  };
  for (const Case& c : cases) {
    // A new document for each row, so every refusal has something to clear and no row depends on
    // the one before.
    CJSONParser document = Document(kHeld);
    EXPECT_RESULT(c.expected, document.Parse(ByteBuffer(c.text))) << c.name;
    EXPECT_EQ(0u, document.MemberCount()) << c.name;
    EXPECT_EQ("", Text(document)) << c.name;
  }
}

// An empty buffer has its own status, no data instead of malformed, but clears the document just
// as a malformed text does.
TEST(ParseTest, EmptyBufferEmptiesTheDocument) {
  CJSONParser document = Document(kHeld);
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, document.Parse(ByteBuffer()));
  EXPECT_EQ(0u, document.MemberCount());
}

// Bad arguments are refused before the document is touched, so unlike a malformed text or an empty
// `ByteBuffer` they leave the old members in place.
TEST(ParseTest, HostFormRefusesMissingDataAndKeepsTheDocument) {
  CJSONParser document = Document(kHeld);
  // A well-formed object, so the count of 0 is the only reason for the second refusal.
  const uint8_t text[] = {'{', '}'};
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.Parse(nullptr, 2));
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.Parse(text, 0));
  EXPECT_EQ(kHeld, Text(document));
}

TEST(ParseTest, HostFormReadsExactlyTheCountedBytes) {
  CJSONParser document;
  // No terminating zero: a read past the counted bytes shows under the address sanitizer.
  const std::string source = R"({"a":"b"})";
  std::vector<uint8_t> exact(source.begin(), source.end());
  EXPECT_RESULT(PALVEX_SUCCESS, document.Parse(exact.data(), Length(source)));
  EXPECT_EQ(source, Text(document));
  // A counted terminating zero is a trailing byte.
  EXPECT_RESULT(PALVEX_SUCCESS, document.Parse(reinterpret_cast<const uint8_t*>(source.c_str()),
                                               Length(source) + 1));
  EXPECT_EQ(source, Text(document));
  // A count that cuts the object short is a malformed text.
  EXPECT_RESULT(PALVEX_ERROR_MALFORMED, document.Parse(exact.data(), Length(source) - 1));
  // The 8 of 9 bytes given lack the closing brace, and the failure also removes the member stored
  // by the successful parse just before.
  EXPECT_EQ(0u, document.MemberCount());
}

TEST(SerializeTest, EmptyDocumentGivesNoDataAndAnEmptyBuffer) {
  CJSONParser document;
  // Filled beforehand to show that Serialize empties the output even when it has nothing to write.
  ByteBuffer text{'x', 'y'};
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, document.Serialize(text));
  EXPECT_TRUE(text.Empty());
  // Parsing "{}" also leaves it empty.
  document = Document("{}");
  // The status follows from the document having no members, whether it was never filled or was
  // parsed from an empty object.
  EXPECT_RESULT(PALVEX_ERROR_NO_DATA, document.Serialize(text));
}

TEST(SerializeTest, WritesCompactlyInNameOrderWithoutTerminator) {
  CJSONParser document;
  // Set in the reverse of name order, so the expected text can only come from sorted output.
  ASSERT_RESULT(PALVEX_SUCCESS, document.SetString("Rev", "1"));
  ASSERT_RESULT(PALVEX_SUCCESS, document.SetString("FormatName", "QK-Form"));
  ByteBuffer text{'x'};
  ASSERT_RESULT(PALVEX_SUCCESS, document.Serialize(text));
  EXPECT_EQ(R"({"FormatName":"QK-Form","Rev":"1"})", text.ToString());  // old byte gone
}

TEST(SerializeTest, ByteStringsSurviveARoundTrip) {
  CJSONParser document;
  // The explicit length of 9 is needed because the second byte is zero; without it the string
  // would end after "a". The rest covers a control byte, 0x7F, a byte that is not valid UTF-8, and
  // the quote, backslash and slash that are written escaped.
  const std::string value("a\0\x01\x7F\xFF\"\\/z", 9);
  ASSERT_RESULT(PALVEX_SUCCESS, HostSet(document, "k", value));
  // The second document is built only from the first one's text, so equal values mean that each
  // escape written is decoded to the same byte and the raw 0xFF passes unchanged.
  CJSONParser copy = Document(Text(document));
  std::string read;
  ASSERT_RESULT(PALVEX_SUCCESS, copy.GetString("k", read));
  EXPECT_EQ(value, read);
}

}  // namespace
