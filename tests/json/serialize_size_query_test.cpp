// The host's Serialize keeps the text of a size query for the fill that follows: any
// change in between, a copy or a move must never let an old text through.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document_fixture.h"
#include "support/result_assert.h"

namespace {

// The names already stand in ascending order with no white space, so serializing the parsed
// document gives back these same 51 bytes. The tests can therefore compare texts and sizes with
// this literal directly.
const std::string kStart = R"({"Model":"X1-20","Net":{"Ip":"10.0.0.1"},"Rev":"1"})";

// The needed size of a size query, and the text of the fill with exactly that size.
struct HostText {
  int32_t query;
  // Stays 0 when the query did not ask for a buffer, so check `query` before relying on it.
  int32_t fill;
  std::string text;
};

// Asks with no buffer first, then calls again with a buffer of exactly the size reported. Any
// other answer to the query, such as no data for an empty document, ends the exchange with an
// empty text.
HostText SerializeAsHost(IJSONParser& document) {
  uint32_t needed = 0;
  HostText out{document.Serialize(nullptr, 0, &needed), 0, {}};
  if (out.query != PALVEX_ERROR_BUFFER_TOO_SMALL) return out;
  std::vector<uint8_t> buffer(needed);
  out.fill = document.Serialize(buffer.data(), needed, &needed);
  // Takes the whole buffer, which starts zeroed: a fill shorter than the announced size would show
  // as trailing zero bytes in the text.
  out.text.assign(buffer.begin(), buffer.end());
  return out;
}

struct Change {
  const char* name;
  std::function<void(CJSONParser&)> apply;
  std::string expected;  // "" for a document left empty
};

// Each row starts from `kStart`, and its expected text lists the members in name order whatever
// the order of the calls: setting "A" puts it before "Model".
std::vector<Change> Changes() {
  return {
      {"ReplaceString", [](CJSONParser& d) { HostReplace(d, "Model", "X2"); },
       R"({"Model":"X2","Net":{"Ip":"10.0.0.1"},"Rev":"1"})"},
      {"SetString", [](CJSONParser& d) { HostSet(d, "Net/Mask", "255.0.0.0"); },
       R"({"Model":"X1-20","Net":{"Ip":"10.0.0.1","Mask":"255.0.0.0"},"Rev":"1"})"},
      {"Remove", [](CJSONParser& d) { HostRemove(d, "Net"); }, R"({"Model":"X1-20","Rev":"1"})"},
      {"EngineReplace", [](CJSONParser& d) { d.ReplaceString("Rev", "2"); },
       R"({"Model":"X1-20","Net":{"Ip":"10.0.0.1"},"Rev":"2"})"},
      {"EngineSet", [](CJSONParser& d) { d.SetString("A", "b"); },
       R"({"A":"b","Model":"X1-20","Net":{"Ip":"10.0.0.1"},"Rev":"1"})"},
      {"EngineRemove", [](CJSONParser& d) { d.Remove("Model"); },
       R"({"Net":{"Ip":"10.0.0.1"},"Rev":"1"})"},
      {"HostParse",
       [](CJSONParser& d) {
         const std::string text = R"({"New":"1"})";
         d.Parse(reinterpret_cast<const uint8_t*>(text.data()), Length(text));
       },
       R"({"New":"1"})"},
      {"EngineParse", [](CJSONParser& d) { d.Parse(ByteBuffer(std::string(R"({"E":"2"})"))); },
       R"({"E":"2"})"},
      {"FailedParse", [](CJSONParser& d) { d.Parse(ByteBuffer(std::string("{bad"))); }, ""},
      {"Clear", [](CJSONParser& d) { d.Clear(); }, ""},
      {"CopyAssigned", [](CJSONParser& d) { d = Document(R"({"Copy":"c"})"); }, R"({"Copy":"c"})"},
      {"MovedFrom",
       [](CJSONParser& d) {
         // The members go to `taker`, which dies with this lambda; the caller goes on using `d`,
         // which must then answer as an empty document.
         CJSONParser taker(std::move(d));
         (void)taker;
       },
       ""},
  };
}

TEST(SerializeSizeQuery, ChangeBetweenQueryAndFillGivesTheNewText) {
  for (const Change& change : Changes()) {
    CJSONParser document = Document(kStart);
    uint32_t needed = 0;
    // This query comes before the change on purpose: it gives the document a text to keep, which
    // the change must then invalidate.
    ASSERT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL, document.Serialize(nullptr, 0, &needed));
    change.apply(document);

    const HostText after = SerializeAsHost(document);
    // An emptied document already answers the query with no data, so there is no fill to check.
    if (change.expected.empty()) {
      EXPECT_RESULT(PALVEX_ERROR_NO_DATA, after.query) << change.name;
      continue;
    }
    EXPECT_RESULT(PALVEX_SUCCESS, after.fill) << change.name;
    EXPECT_EQ(change.expected, after.text) << change.name;
    EXPECT_EQ(after.text, Text(document)) << change.name;
  }
}

TEST(SerializeSizeQuery, FillAfterRefusedCallsAndRepeatedPairsAgree) {
  CJSONParser document = Document(kStart);
  uint32_t needed = 0;
  ASSERT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL, document.Serialize(nullptr, 0, &needed));
  // The size counts the text alone, with no terminating zero.
  ASSERT_EQ(needed, kStart.size());
  std::vector<uint8_t> buffer(needed);
  // Too small, then missing: both refused, the needed size stored each time.
  EXPECT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL,
                document.Serialize(buffer.data(), needed - 1, &needed));
  // A null buffer is a size query only with size 0; with any other size it is an invalid argument.
  EXPECT_RESULT(PALVEX_ERROR_INVALID_ARGUMENT, document.Serialize(nullptr, needed, &needed));
  EXPECT_RESULT(PALVEX_SUCCESS, document.Serialize(buffer.data(), needed, &needed));
  EXPECT_EQ(kStart, std::string(buffer.begin(), buffer.end()));

  // After a fill, a change without a new size query still shows in the next fill.
  HostReplace(document, "Rev", "9");
  // The old size still fits because "9" is as long as the "1" it replaces.
  std::vector<uint8_t> again(needed);
  EXPECT_RESULT(PALVEX_SUCCESS, document.Serialize(again.data(), needed, &needed));
  EXPECT_EQ(R"({"Model":"X1-20","Net":{"Ip":"10.0.0.1"},"Rev":"9"})",
            std::string(again.begin(), again.end()));
}

TEST(SerializeSizeQuery, CopyTakenBetweenQueryAndFillSerializesItsOwnText) {
  CJSONParser original = Document(kStart);
  uint32_t needed = 0;
  ASSERT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL, original.Serialize(nullptr, 0, &needed));
  CJSONParser copy(original);
  // Changing only the copy shows both directions: the copy must drop a text taken over from the
  // original, and the original must keep its own.
  HostReplace(copy, "Model", "Copy");
  EXPECT_EQ(R"({"Model":"Copy","Net":{"Ip":"10.0.0.1"},"Rev":"1"})", SerializeAsHost(copy).text);
  EXPECT_EQ(kStart, SerializeAsHost(original).text);

  // The target has its own query pending for an 11-byte text, which the move assignment must not
  // let through in place of the 51 bytes it receives.
  CJSONParser target = Document(R"({"Old":"o"})");
  ASSERT_RESULT(PALVEX_ERROR_BUFFER_TOO_SMALL, target.Serialize(nullptr, 0, &needed));
  target = std::move(original);
  EXPECT_EQ(kStart, SerializeAsHost(target).text);
}

}  // namespace
