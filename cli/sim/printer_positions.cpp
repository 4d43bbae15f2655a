/*
 * Turns a list of positions and ranges into one flag per printer, walking the text comma by comma
 * and stopping at the first bad item.
 */
#include "cli/sim/printer_positions.h"

namespace palvex::cli {
namespace {

// A decimal number of at most 9 digits, or nothing.
std::optional<size_t> Number(const std::string& text) {
  // Nine digits stay below 2^32, so stoul cannot overflow even where unsigned long has 32 bits.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<size_t>(std::stoul(text));
}

}  // namespace

std::optional<std::vector<bool>> ParsePrinterPositions(const std::string& text, size_t count,
                                                       std::string* error) {
  std::vector<bool> chosen(count, false);
  size_t begin = 0;
  for (;;) {
    size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(begin, end - begin);
    const size_t dash = item.find('-');
    const auto from = Number(item.substr(0, dash));
    // A single position is a range of one. In \"1-2-3\" the second part is \"2-3\", which is no
    // number, so the item is refused.
    const auto to = dash == std::string::npos ? from : Number(item.substr(dash + 1));
    if (!from || !to || *from > *to) {
      *error = "\"" + item + "\" is no position or range FROM-TO";
      return std::nullopt;
    }
    if (*to >= count) {
      *error = "position " + std::to_string(*to) + " beyond the last printer (" +
               std::to_string(count - 1) + ")";
      return std::nullopt;
    }
    for (size_t i = *from; i <= *to; ++i) chosen[i] = true;
    // Ends only at the end of the text, so \"1,\" still yields an empty last item and fails.
    if (end == text.size()) return chosen;
    begin = end + 1;
  }
}

}  // namespace palvex::cli
