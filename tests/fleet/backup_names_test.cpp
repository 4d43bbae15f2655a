// fleet backup's file names: safe on every system, and two printers never share one.
#include "cli/fleet/backup_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace palvex::fleet {
namespace {

// Each byte that is not kept becomes one underscore, so the two UTF-8 bytes of one letter give
// two. A dot is replaced at either end but kept inside: ".." becomes "__", "../etc" starts
// "_._etc". Reserved device names get an underscore appended, in any case and with an extension
// too, while "COM10" is not one of them.
TEST(BackupFileName, KeepsOnlyWhatEverySystemTakes) {
  const struct {
    const char* name;
    const char* file;
  } rows[] = {
      {"counter 1", "counter_1.json"},
      {"tcp://10.0.0.1:9100", "tcp___10.0.0.1_9100.json"},
      {"../etc/passwd", "_._etc_passwd.json"},
      {"..", "__.json"},
      {".hidden", "_hidden.json"},
      {"trailing.", "trailing_.json"},
      {"", "_.json"},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i.json"},
      {"K\xC3\xBC"
       "che",
       "K__che.json"},
      {"CON", "CON_.json"},
      {"nul.x", "nul.x_.json"},
      {"com7", "com7_.json"},
      {"COM10", "COM10.json"},
      {"console", "console.json"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.file, BackupFileName(row.name));
  }
  // The name is cut to 120 characters and ".json" adds 5.
  EXPECT_EQ(120u + 5u, BackupFileName(std::string(300, 'a')).size());
}

TEST(BackupFileName, TwoNamesOfOneFileAreAProblemOnTheLaterLine) {
  const std::vector<Printer> printers = {
      {"sim", "bar 1", 1}, {"sim", "bar_1", 2}, {"sim", "Bar 1", 3}, {"sim", "kitchen", 4}};
  std::vector<LineProblem> problems;
  const auto files = BackupFileNames(printers, &problems);
  ASSERT_EQ(2u, problems.size());
  EXPECT_EQ(2u, problems[0].line);
  EXPECT_EQ(3u, problems[1].line) << "names are compared without case";
  EXPECT_NE(std::string::npos, problems[0].words.find("bar_1.json")) << problems[0].words;
  EXPECT_EQ("kitchen.json", files.at("kitchen"));
}

}  // namespace
}  // namespace palvex::fleet
