/*
 * Maps a paper state to its status bits and to its name and back, with a value outside the enum
 * treated as Ok.
 */
#include "sim/paper.h"

namespace palvex::sim {

uint8_t PaperBits(Paper paper) {
  switch (paper) {
    case Paper::Ok: return 0x00;
    case Paper::NearEnd: return 0x03;
    case Paper::Out: return 0x0F;
  }
  return 0x00;
}

const char* PaperName(Paper paper) {
  switch (paper) {
    case Paper::Ok: return "ok";
    case Paper::NearEnd: return "near-end";
    case Paper::Out: return "out";
  }
  return "ok";
}

std::optional<Paper> PaperOfName(const std::string& name) {
  for (Paper paper : {Paper::Ok, Paper::NearEnd, Paper::Out}) {
    // The match is exact: `OK` gives nothing.
    if (name == PaperName(paper)) return paper;
  }
  return std::nullopt;
}

}  // namespace palvex::sim
