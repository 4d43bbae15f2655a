// Profiles: their wanted settings, and what applying them to a device document would do
// before anything is written.
#include "tasks/profile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using palvex::tasks::Changes;
using palvex::tasks::KeyState;
using palvex::tasks::ParseProfile;
using palvex::tasks::PlanProfile;

// Speed is the number 3 while Density is the string "2". The planning tests below need that
// difference in type.
constexpr const char* kDevice =
    R"({"Printer":{"SerialNumber":"S1"},"Interface":{"IPAddress":"10.0.0.5"},)"
    R"("Setting":{"Density":"2","Buzzer":"Off","Speed":3}})";

TEST(ParseProfile, TakesADocumentAMapOfKeyPathsOrABackup) {
  // The three texts carry the same two settings, so one expected list serves them all. Nested
  // members are flattened into key paths, and Buzzer comes first in the result although each text
  // names Density first. Of the backup, just the part under "settings" is taken: neither its
  // format number nor its blocks show up as changes.
  for (const char* text : {R"({"Setting":{"Density":"3","Buzzer":"On"}})",
                           R"({"Setting/Density":"3","Setting/Buzzer":"On"})",
                           R"({"palvexBackup":1,"settings":{"Setting":{"Density":"3",)"
                           R"("Buzzer":"On"}},"blocks":[]})"}) {
    SCOPED_TRACE(text);
    std::string error;
    const auto changes = ParseProfile(text, &error);
    ASSERT_TRUE(changes.has_value()) << error;
    EXPECT_EQ((Changes{{"Setting/Buzzer", "On"}, {"Setting/Density", "3"}}), *changes);
  }
}

TEST(ParseProfile, RefusesAValueThatIsNotAString) {
  // Even an empty object is refused as a value and is not passed over as a group without settings.
  // The error quotes the value as JSON after its full key path.
  for (const char* value : {"3", "true", "null", "[\"3\"]", "{}"}) {
    SCOPED_TRACE(value);
    std::string error;
    EXPECT_FALSE(
        ParseProfile(std::string(R"({"Setting":{"Density":)") + value + "}}", &error).has_value());
    EXPECT_EQ(std::string("Setting/Density: the value ") + value + " is not a string", error);
  }
}

TEST(PlanProfile, ComparesEachKeyWithThePrintersValue) {
  std::string error;
  // Equality is decided before protection: the serial number equals the wanted one and is
  // Unchanged, while the differing address is Protected. The value before is kept as JSON text, so
  // the string "2" carries its quotes, the number 3 has none, and an empty text means that the key
  // is absent.
  const auto plan = PlanProfile(kDevice,
                                {{"Interface/IPAddress", "10.0.0.9"},
                                 {"Printer/SerialNumber", "S1"},
                                 {"Setting/Buzzer", "On"},
                                 {"Setting/Density", "2"},
                                 {"Setting/New", "x"},
                                 {"Setting/Speed", "3"}},
                                palvex::tasks::DefaultProtectedKeys(), &error);
  ASSERT_TRUE(plan.has_value()) << error;
  const struct {
    const char* before;
    KeyState state;
  } expected[] = {
      {"\"10.0.0.5\"", KeyState::Protected},  // differs, left alone
      {"\"S1\"", KeyState::Unchanged},        // protected but equal: simply unchanged
      {"\"Off\"", KeyState::WouldChange},    {"\"2\"", KeyState::Unchanged},
      {"", KeyState::WouldChange},   // the printer has no such key yet
      {"3", KeyState::WouldChange},  // the number 3 is not the string "3"
  };
  // The loop below indexes expected by the plan's size, so a mismatch has to stop the test here.
  ASSERT_EQ(std::size(expected), plan->size());
  for (size_t i = 0; i < plan->size(); ++i) {
    SCOPED_TRACE((*plan)[i].key);
    EXPECT_EQ(expected[i].before, (*plan)[i].before);
    EXPECT_EQ(expected[i].state, (*plan)[i].state);
  }
  // With an empty list of protected keys the same address change would go ahead, so the protection
  // comes from the argument and is not built into the planning.
  const auto unprotected = PlanProfile(kDevice, {{"Interface/IPAddress", "10.0.0.9"}}, {}, &error);
  ASSERT_TRUE(unprotected.has_value()) << error;
  EXPECT_EQ(KeyState::WouldChange, unprotected->front().state);
}

TEST(PlanProfile, RefusesAKeyPathThroughAValueOrOntoAnObject) {
  // The error names the first part of the path that is not an object. For Setting/Speed/X/Y that
  // is Setting/Speed, not the deeper Setting/Speed/X.
  const struct {
    const char* key;
    const char* error;
  } rows[] = {
      {"Setting/Density/Level",
       "Setting/Density/Level: refused, Setting/Density is not an "
       "object on the printer"},
      {"Setting/Speed/X/Y",
       "Setting/Speed/X/Y: refused, Setting/Speed is not an object on the "
       "printer"},
      {"Setting", "Setting: refused, it is an object on the printer, not a value"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    std::string error;
    // A valid Buzzer change stands before the bad key. One refused key must refuse the whole plan,
    // so that a profile is not applied in part.
    EXPECT_FALSE(
        PlanProfile(kDevice, {{"Setting/Buzzer", "On"}, {row.key, "1"}}, {}, &error).has_value());
    EXPECT_EQ(row.error, error);
  }
}

}  // namespace
