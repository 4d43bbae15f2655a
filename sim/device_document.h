// The printer's device information: a JSON object kept as text, replaced or merged with
// the documents the engine writes.
#ifndef PALVEX_SIM_DEVICE_DOCUMENT_H
#define PALVEX_SIM_DEVICE_DOCUMENT_H

#include <string>

#include "sim/sim_types.h"

namespace palvex::sim {

class DeviceDocument {
 public:
  DeviceDocument();

  static std::string Default();

  /// Replaces the document; false (unchanged) unless `json` is a JSON object.
  bool Set(const std::string& json);
  /// Merges a JSON object into the document: members of nested objects on both sides are
  /// merged, every other member of `json` replaces or adds. False (unchanged) unless
  /// `json` is a JSON object.
  bool Merge(const Bytes& json);
  /// Compact JSON text.
  const std::string& Text() const { return text; }

 private:
  std::string text;
};

}  // namespace palvex::sim

#endif  // PALVEX_SIM_DEVICE_DOCUMENT_H
