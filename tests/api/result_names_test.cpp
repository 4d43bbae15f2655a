// The names (and port status words) that the public headers compile into the host: every
// result code and every port status by its spelling in the header, a fallback for the rest,
// and checks that keep the name tables from drifting away from the codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "link/port_status.h"
#include "palvex/palvex.h"
#include "palvex/port.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
// Every enumerator of PalvexResult as the header spells it. The switch has no default, so
// an enumerator added to the header and not here stops the build.
const char* Spelling(PalvexResult code) {
#define PALVEX_SPELL(name) \
  case name: return #name
  switch (code) {
    PALVEX_SPELL(PALVEX_SUCCESS);
    PALVEX_SPELL(PALVEX_NO_ENGINE_COMMAND);
    PALVEX_SPELL(PALVEX_ERROR_PORT_STATE);
    PALVEX_SPELL(PALVEX_ERROR_PORT_IO);
    PALVEX_SPELL(PALVEX_ERROR_PORT_UNAVAILABLE);
    PALVEX_SPELL(PALVEX_ERROR_TIMEOUT);
    PALVEX_SPELL(PALVEX_ERROR_PORT_ABORTED);
    PALVEX_SPELL(PALVEX_ERROR_INVALID_ARGUMENT);
    PALVEX_SPELL(PALVEX_ERROR_BUFFER_TOO_SMALL);
    PALVEX_SPELL(PALVEX_ERROR_NO_PORT);
    PALVEX_SPELL(PALVEX_ERROR_WRITE_REFUSED);
    PALVEX_SPELL(PALVEX_ERROR_NO_DATA);
    PALVEX_SPELL(PALVEX_ERROR_MODE_REFUSED);
    PALVEX_SPELL(PALVEX_ERROR_MALFORMED);
    PALVEX_SPELL(PALVEX_ERROR_NOT_FOUND);
    PALVEX_SPELL(PALVEX_ERROR_NO_ENGINE);
    PALVEX_SPELL(PALVEX_ERROR_UNSUPPORTED);
  }
#undef PALVEX_SPELL
  return nullptr;
}
#pragma GCC diagnostic pop

// The enum's codes lie in -9999..1, so it holds every value of -16384..16383: each one is
// its enumerator's name or the fallback, and every enumerator has words as well.
TEST(ResultNamesTest, EveryCodeOfTheEnumHasItsNameAndNoOtherValueHasOne) {
  std::string wrong;
  int named = 0;
  for (int32_t code = -16384; code <= 16383; ++code) {
    const char* spelling = Spelling(static_cast<PalvexResult>(code));
    const std::string name = palvex_result_name(code);
    if (name != (spelling != nullptr ? spelling : "PALVEX_UNKNOWN_RESULT")) {
      wrong += " " + std::to_string(code) + "=" + name;
    }
    if (spelling != nullptr && palvex_result_text(code) == std::string("unknown result code")) {
      wrong += " " + std::to_string(code) + " has no words";
    }
    named += spelling != nullptr ? 1 : 0;
  }
  EXPECT_EQ("", wrong);
  EXPECT_EQ(17, named);
  for (int32_t code : {INT32_MIN, -16385, 16384, INT32_MAX}) {
    EXPECT_STREQ("PALVEX_UNKNOWN_RESULT", palvex_result_name(code)) << code;
  }
}

struct StatusRow {
  uint32_t status;
  const char* spelling;
};
#define PALVEX_STATUS_ROW(name) \
  StatusRow { name, #name }

const StatusRow kStatuses[] = {
    PALVEX_STATUS_ROW(PALVEX_PORT_OK),          PALVEX_STATUS_ROW(PALVEX_PORT_FAILED),
    PALVEX_STATUS_ROW(PALVEX_PORT_UNAVAILABLE), PALVEX_STATUS_ROW(PALVEX_PORT_DISCONNECTED),
    PALVEX_STATUS_ROW(PALVEX_PORT_TIMEOUT),     PALVEX_STATUS_ROW(PALVEX_PORT_STATE),
    PALVEX_STATUS_ROW(PALVEX_PORT_IO_ERROR),    PALVEX_STATUS_ROW(PALVEX_PORT_READ_FAILED),
    PALVEX_STATUS_ROW(PALVEX_PORT_BUSY),        PALVEX_STATUS_ROW(PALVEX_PORT_WRITE_FAILED),
    PALVEX_STATUS_ROW(PALVEX_PORT_OVERRUN),     PALVEX_STATUS_ROW(PALVEX_PORT_LINE_ERROR),
    PALVEX_STATUS_ROW(PALVEX_PORT_ABORTED),     PALVEX_STATUS_ROW(PALVEX_PORT_INVALID_ARGUMENT),
    PALVEX_STATUS_ROW(PALVEX_PORT_NO_DATA),
};

TEST(PortStatusNamesTest, EveryStatusHasItsNameAndWordsOfItsOwn) {
  std::set<std::string> texts;
  for (const StatusRow& row : kStatuses) {
    SCOPED_TRACE(row.spelling);
    EXPECT_STREQ(row.spelling, palvex_port_status_name(row.status));
    const std::string text = palvex_port_status_text(row.status);
    EXPECT_NE("unknown port status", text);
    EXPECT_EQ(std::string::npos, text.find("0x")) << "words, not status numbers";
    EXPECT_TRUE(texts.insert(text).second) << "shares its text";
  }
  for (uint32_t status : {0x00000001u, 0x7FFFFFFFu, 0x8000000Eu, 0x80001234u, 0xFFFFFFFFu}) {
    EXPECT_STREQ("PALVEX_PORT_UNKNOWN_STATUS", palvex_port_status_name(status)) << status;
    EXPECT_STREQ("unknown port status", palvex_port_status_text(status)) << status;
  }
}

// The statuses are macros, which no switch can check for completeness; the engine's own
// mapping stands in: a status that it turns into anything but the code of unknown failures
// is one it knows, and so must have a name.
TEST(PortStatusNamesTest, EveryStatusTheEngineMapsHasAName) {
  std::string unnamed;
  for (uint32_t status = 0x80000000u; status <= 0x8000FFFFu; ++status) {
    if (MapPortStatus(status) != PALVEX_ERROR_UNSUPPORTED &&
        palvex_port_status_name(status) == std::string("PALVEX_PORT_UNKNOWN_STATUS")) {
      char hex[16];
      std::snprintf(hex, sizeof hex, " 0x%08X", static_cast<unsigned>(status));
      unnamed += hex;
    }
  }
  EXPECT_EQ("", unnamed);
}

}  // namespace
