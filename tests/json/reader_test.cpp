// The document's JSON reader against picojson's own parse: for every text, the same
// outcome (accepted, refused, or the same exception) and, when accepted, the same value.
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/json_reader.h"

namespace {

struct Outcome {
  std::string kind;  // "value", "refused" or "overflow"
  std::string text;  // the value's serialized text when accepted
};

Outcome ByPicojson(const std::string& text) {
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  picojson::value value;
  std::string error;
  try {
    picojson::parse(value, begin, begin + text.size(), &error);
  } catch (const std::overflow_error&) {
    return {"overflow", ""};
  }
  if (!error.empty()) return {"refused", ""};
  return {"value", value.serialize()};
}

// `previous`: the text of a document whose members the read reuses ("" for none).
Outcome ByReader(const std::string& text, const std::string& previous = "") {
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  picojson::value value;
  picojson::value held;
  if (!previous.empty()) {
    EXPECT_EQ("", picojson::parse(held, previous)) << previous;
    EXPECT_TRUE(held.is<picojson::object>()) << previous;
  }
  picojson::object* reused = held.is<picojson::object>() ? &held.get<picojson::object>() : nullptr;
  try {
    if (!ReadJsonValue(begin, begin + text.size(), value, reused)) return {"refused", ""};
  } catch (const std::overflow_error&) {
    return {"overflow", ""};
  }
  return {"value", value.serialize()};
}

void ExpectSameAsPicojson(const std::string& text, const std::string& previous = "") {
  const Outcome expected = ByPicojson(text);
  const Outcome read = ByReader(text, previous);
  EXPECT_EQ(expected.kind, read.kind) << "text: " << text << "\nprevious: " << previous;
  EXPECT_EQ(expected.text, read.text) << "text: " << text << "\nprevious: " << previous;
}

std::string Nested(size_t depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (size_t i = 0; i < depth; ++i) text += close;
  return text;
}

const std::string kRich =
    " {\"b\":[1,-2.5e3,[],[[true,false],null],{\"x\":\"y\"}],\"a\":\"s\\u00e9\\ud83d\\ude00\","
    "\"c\":{\"d\":{},\"e\":[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]},\"a\":{\"k\":1},\"\":0}\r\n";

TEST(JsonReaderTest, SameOutcomeAndValueAsPicojson) {
  const std::vector<std::string> texts = {
      // accepted: every kind of value, nesting, white space, bytes after the value
      "{}",
      "[]",
      "null",
      "true",
      "false",
      "0",
      "-0",
      "\"\"",
      kRich,
      "{\"a\":1} trailing",
      "{\"a\":[[[1],[2,[3,[4]]]],5]}",
      "[{\"a\":[1,{\"b\":[2,3]}]},[4]]",
      " \t\n\r[ 1 , 2 ]",
      // keys out of order and repeated: the last value of a key counts, whatever it was
      "{\"b\":1,\"a\":2,\"c\":3,\"B\":4}",
      "{\"a\":{\"x\":[1,2]},\"a\":\"s\"}",
      "{\"a\":1,\"b\":2,\"a\":[3]}",
      "{\"b\":{\"c\":1},\"a\":0,\"b\":{\"d\":2}}",
      // strings: raw bytes, escapes, surrogates whole and broken
      "[\"\xC3\xA9\xFF\x7F\"]",
      "[\"\\u0000\\u007f\\u0080\\u07FF\\u0800\\uFFFF\"]",
      "[\"\\ud800\\udc00\"]",
      "[\"\\udc00\"]",
      "[\"\\ud800\"]",
      "[\"\\ud800x\"]",
      "[\"\\ud800\\u0041\"]",
      "[\"\\ud800\\n\"]",
      "[\"\\u12\"]",
      "[\"\\u12g4\"]",
      "[\"\\x\"]",
      "[\"a\tb\"]",
      "[\"a\nb\"]",
      "[\"a\x1F\"]",
      "[\" \"]",
      "[\"\\",
      "[\"abc",
      // numbers: picojson takes the bytes of a number and lets strtod judge them
      "[1.5e+3,1E-2,-12.25,0.5]",
      "[01]",
      "[1.2.3]",
      "[1e5e5]",
      "[-]",
      "[1e]",
      "[+1]",
      "[.5]",
      "[1e400]",
      "[-1e400]",
      "[1e-400]",
      "[123456789012345678901234567890]",
      "[0x10]",
      "[1-2]",
      // literals and structure
      "[tru]",
      "[nul]",
      "[fals]",
      "[truex]",
      "[nullnull]",
      "[1,]",
      "[,1]",
      "[1 2]",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "{a:1}",
      "{\"a\":1",
      "{\"a\":}",
      "[1",
      "]",
      "}",
      "",
      "   ",
      "{\"a\":[1,2}",
      "{\"a\":{]}",
      // picojson's limit: 100 arrays around a value
      Nested(100, "[", "1", "]"),
      Nested(101, "[", "1", "]"),
      Nested(100, "[", "{}", "]"),
      Nested(99, "[", "{\"a\":[]}", "]"),
      Nested(150, "{\"a\":", "1", "}"),
  };
  for (const std::string& text : texts) ExpectSameAsPicojson(text);
}

TEST(JsonReaderTest, EveryPrefixOfADocumentEndsAsInPicojson) {
  for (size_t length = 0; length <= kRich.size(); ++length) {
    ExpectSameAsPicojson(kRich.substr(0, length));
  }
}

TEST(JsonReaderTest, MutatedDocumentsEndAsInPicojson) {
  // Bytes that matter to the grammar, put in, taken out or swapped in at random places
  // of a document, with a fixed seed.
  const std::string significant = "{}[],:\"\\u0123456789abcdefABCDEF.+-eEtrnl \t\n\x01\xC3";
  uint32_t state = 0x9E3779B9u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string text = kRich;
    for (uint32_t edits = 1 + next() % 3; edits > 0; --edits) {
      const size_t at = next() % (text.size() + 1);
      const char byte = significant[next() % significant.size()];
      switch (next() % 3) {
        case 0: text.insert(at, 1, byte); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = byte;
          break;
      }
    }
    ExpectSameAsPicojson(text);
  }
}

// The values read do not depend on the document whose storage they are built of,
// whatever its shape: values of other kinds at the same places, longer and shorter
// strings and arrays, more and fewer members, keys out of order and repeated.
TEST(JsonReaderTest, ReadingIntoAPreviousDocumentGivesTheSameValues) {
  const std::string longText(600, 'x');
  std::string manyItems = "[0";
  for (int i = 1; i < 400; ++i) manyItems += "," + std::to_string(i);
  manyItems += "]";
  const std::vector<std::string> documents = {
      kRich,
      "{}",
      "{\"a\":\"" + longText + "\",\"b\":" + manyItems + ",\"c\":{\"d\":{\"e\":[[1]]}}}",
      "{\"a\":[\"s\",{\"t\":1}],\"b\":\"short\",\"c\":[],\"z\":{\"y\":null}}",
      "{\"a\":{\"x\":[1,2]},\"b\":[[\"p\"],\"q\",{}],\"c\":\"\",\"d\":1,\"e\":2}",
      "{\"c\":1,\"b\":{\"k\":\"" + longText + "\"},\"a\":[" + manyItems + "],\"c\":\"v\"}",
      "{\"a\":[{\"b\":[{\"c\":[\"deep\"]}]}],\"b\":true}",
  };
  for (const std::string& previous : documents) {
    for (const std::string& text : documents) ExpectSameAsPicojson(text, previous);
    // A refused text, and a text that is not an object, free what the previous held.
    ExpectSameAsPicojson("{\"a\":[1,{\"b\":\"c\"", previous);
    ExpectSameAsPicojson("[\"a\",{\"b\":1}]", previous);
  }
}

// A document that once held a large string or array does not keep that storage for a
// small value read into its place.
TEST(JsonReaderTest, LargeStorageIsNotKeptForSmallValues) {
  std::string manyItems = "[0";
  for (int i = 1; i < 20000; ++i) manyItems += ",0";
  manyItems += "]";
  const std::string large = "{\"a\":\"" + std::string(100000, 'x') + "\",\"b\":" + manyItems + "}";
  picojson::value held;
  ASSERT_EQ("", picojson::parse(held, large));
  const std::string small = "{\"a\":\"short\",\"b\":[1,2]}";
  const auto* begin = reinterpret_cast<const uint8_t*>(small.data());
  picojson::value value;
  ASSERT_TRUE(ReadJsonValue(begin, begin + small.size(), value, &held.get<picojson::object>()));
  EXPECT_EQ(small, value.serialize());
  picojson::object& members = value.get<picojson::object>();
  EXPECT_LT(members["a"].get<std::string>().capacity(), 1000u);
  EXPECT_LT(members["b"].get<picojson::array>().capacity(), 1000u);
}

TEST(JsonReaderTest, MutatedDocumentsReadIntoPreviousOnesEndAsInPicojson) {
  uint32_t state = 0x2545F491u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  const std::string shapes[] = {
      kRich,
      "{\"a\":[[\"x\",{\"y\":[1]}],{}],\"b\":{\"a\":{\"b\":\"c\"}},\"e\":\"f\"}",
  };
  // The previous document is the last mutated text that was an object.
  std::string previous = shapes[0];
  for (int round = 0; round < 2000; ++round) {
    std::string text = shapes[next() % 2];
    const size_t at = next() % text.size();
    text[at] = "{}[],:\"0a"[next() % 9];
    ExpectSameAsPicojson(text, previous);
    picojson::value value;
    if (picojson::parse(value, text).empty() && value.is<picojson::object>()) previous = text;
  }
}

}  // namespace
