/*
 * Parses, merges and reserializes one JSON object that is held as text. Set and Merge parse fully
 * before they assign, so rejected input leaves the old text in place. picojson keeps object
 * members in a sorted map, so after a successful call the members stand in key order, not in the
 * order they were given.
 */
#include "sim/device_document.h"

#include <picojson.h>

namespace palvex::sim {
namespace {

bool ParseObject(const std::string& text, picojson::value* out) {
  std::string error;
  auto end = picojson::parse(*out, text.begin(), text.end(), &error);
  if (!error.empty() || !out->is<picojson::object>()) return false;
  // Only white space may follow the value.
  for (; end != text.end(); ++end) {
    if (*end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') return false;
  }
  return true;
}

// Merging {"Setting":{"Density":"3"}} changes Density and keeps PaperWidth. Arrays and mixed types
// are replaced whole, and a null is stored, not taken as a deletion.
void MergeInto(picojson::object& target, const picojson::object& changes) {
  for (const auto& [key, value] : changes) {
    auto found = target.find(key);
    if (found != target.end() && found->second.is<picojson::object>() &&
        value.is<picojson::object>()) {
      MergeInto(found->second.get<picojson::object>(), value.get<picojson::object>());
    } else {
      target[key] = value;
    }
  }
}

}  // namespace

// The text has to start as a valid object, since Merge parses it again and fails otherwise.
DeviceDocument::DeviceDocument() : text(Default()) {}

std::string DeviceDocument::Default() {
  return R"({"FormatName":"QK-Form","Rev":"1",)"
         R"("Printer":{"Model":"SIM-80","SerialNumber":"SIM00000001","Firmware":"1.00"},)"
         R"("Interface":{"Type":"Ethernet","DHCP":"Off","IPAddress":"192.168.192.168",)"
         R"("SubnetMask":"255.255.255.0"},)"
         R"("Setting":{"Density":"2","PaperWidth":"80","Buzzer":"Off"}})";
}

bool DeviceDocument::Set(const std::string& json) {
  picojson::value value;
  if (!ParseObject(json, &value)) return false;
  text = value.serialize();
  return true;
}

bool DeviceDocument::Merge(const Bytes& json) {
  picojson::value changes;
  picojson::value current;
  if (!ParseObject(std::string(json.begin(), json.end()), &changes)) return false;
  if (!ParseObject(text, &current)) return false;
  MergeInto(current.get<picojson::object>(), changes.get<picojson::object>());
  text = current.serialize();
  return true;
}

}  // namespace palvex::sim
