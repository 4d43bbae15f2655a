// The names by which users choose a simulated printer's command.
#include "sim/command_names.h"

#include <gtest/gtest.h>

namespace {

using palvex::sim::CommandKind;
using palvex::sim::CommandNamed;

// CommandNamed maps a user's word to a command kind, or to nothing when the word is unknown. The
// tests pin the full table, the refusal of near misses, and the help text, which lists fewer names
// than are accepted.
TEST(CommandNames, EveryNameChoosesItsCommand) {
  const std::pair<const char*, CommandKind> rows[] = {
      {"mode-in", CommandKind::ModeIn},
      {"mode-out", CommandKind::ModeOut},
      {"load", CommandKind::DeviceInfoRequest},
      {"write", CommandKind::DeviceInfoWrite},
      {"block-put", CommandKind::BlockStore},
      {"block-get", CommandKind::BlockGet},
      {"block-delete", CommandKind::BlockDelete},
      {"block-list", CommandKind::BlockInfo},
      {"status", CommandKind::TransmitStatus},
      {"devinfo", CommandKind::DeviceInfoRequest},
      {"devinfo-write", CommandKind::DeviceInfoWrite},
  };
  for (const auto& [name, kind] : rows) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(CommandNamed(name).has_value());
    EXPECT_EQ(kind, *CommandNamed(name));
  }
  // Ties the table to the rows above: a name added there without a row here fails.
  EXPECT_EQ(std::size(rows), palvex::sim::CommandNames().size());
}

TEST(CommandNames, AnotherWordChoosesNothing) {
  // Matching is exact, so neither a capital letter nor the beginning of a name is enough.
  for (const char* word : {"", "Load", "nothing", "mode"}) {
    EXPECT_FALSE(CommandNamed(word).has_value()) << word;
  }
}

TEST(CommandNames, TheHelpTextLeavesOutTheOlderWords) {
  // Nine of the eleven names appear; devinfo and devinfo-write still work but are not offered.
  EXPECT_EQ(
      "mode-in, mode-out, load, write, block-put, block-get, block-delete, block-list, "
      "status",
      palvex::sim::CommandNamesText());
}

}  // namespace
