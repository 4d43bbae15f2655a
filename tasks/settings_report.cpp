/*
 * Turns apply and restore reports into output: short text lines for keys and blocks, a one-line
 * count, and JSON objects. Both JSON forms start from ApplyObject; RestoreReportJson then corrects
 * "changed" to take in the blocks and adds their list. Nothing here talks to the printer, and the
 * reports are only read.
 */
#include "tasks/settings_report.h"

#include <picojson.h>

#include <algorithm>
#include <utility>

#include "tasks/json_text.h"

namespace palvex::tasks {
namespace {

using Object = picojson::object;

picojson::value Text(const std::string& text) { return picojson::value(ValidUtf8(text)); }

// `outcome` is passed apart from `report` because a restore gives its overall outcome here: when
// the settings succeed but a block fails, "ok" must be false and "error" present.
Object ApplyObject(const ApplyReport& report, const Outcome& outcome,
                   const ReportContext& context) {
  Object root;
  root["port"] = Text(context.port);
  root["check"] = picojson::value(context.check);
  const bool wouldChange = std::any_of(report.keys.begin(), report.keys.end(), [](const auto& k) {
    return k.state == KeyState::WouldChange;
  });
  root["changed"] = picojson::value(context.check ? wouldChange : report.changed);
  root["ok"] = picojson::value(outcome.Ok());
  root["identity"] = Text(report.identity);
  picojson::array keys;
  for (const KeyOutcome& key : report.keys) {
    Object entry;
    entry["key"] = Text(key.key);
    entry["outcome"] = picojson::value(std::string(KeyStateName(key.state)));
    picojson::value before;
    // `before` is JSON text and goes in as a value, while `wanted` is written as a string below.
    // An empty or unparsable `before` leaves the member out.
    if (!key.before.empty() && picojson::parse(before, key.before).empty()) {
      entry["before"] = before;
    }
    entry["after"] = Text(key.wanted);
    keys.emplace_back(std::move(entry));
  }
  root["keys"] = picojson::value(std::move(keys));
  root["leftInSettingMode"] = picojson::value(outcome.LeftInSettingMode());
  if (!outcome.Ok()) root["error"] = Text(context.error);
  return root;
}

std::string Serialized(Object root) {
  return ValidUtf8(picojson::value(std::move(root)).serialize());
}

}  // namespace

std::string KeyLine(const KeyOutcome& key, bool values) {
  std::string line = std::string(KeyStateName(key.state)) + " " + key.key;
  if (key.state == KeyState::Protected) {
    line += " (a protected key, left alone: --include-protected changes it)";
  }
  if (values && key.state != KeyState::Unchanged) {
    // An empty `before` prints as (none), so a key without a known earlier value still shows both
    // sides of the arrow.
    line += ": " + (key.before.empty() ? std::string("(none)") : key.before) + " -> " +
            JsonString(key.wanted);
  }
  return line;
}

std::string BlockLine(const BlockOutcome& block) {
  return std::string(BlockStateName(block.state)) + " block " + block.name.Text();
}

std::string KeysSummary(const ApplyReport& report) {
  std::string summary;
  // This list fixes the order of the counts, whatever the order of the keys, and states with no
  // keys are skipped.
  for (const KeyState state : {KeyState::Changed, KeyState::WouldChange, KeyState::Unchanged,
                               KeyState::Protected, KeyState::Failed}) {
    size_t count = 0;
    for (const KeyOutcome& key : report.keys) count += key.state == state ? 1 : 0;
    if (count == 0) continue;
    if (!summary.empty()) summary += ", ";
    summary += std::to_string(count) + " " + KeyStateName(state);
  }
  return summary.empty() ? "no keys" : summary;
}

std::string ApplyReportJson(const ApplyReport& report, const ReportContext& context) {
  return Serialized(ApplyObject(report, report.outcome, context));
}

std::string RestoreReportJson(const RestoreReport& report, const ReportContext& context) {
  Object root = ApplyObject(report.settings, report.outcome, context);
  const bool blocksWould = std::any_of(report.blocks.begin(), report.blocks.end(), [](auto& b) {
    return b.state == BlockState::WouldStore || b.state == BlockState::WouldDelete;
  });
  // A real run takes the restore's own flag, which covers settings and blocks. In a dry run
  // ApplyObject has already set "changed" from the keys, so blocks may only raise it to true: with
  // one key to change and no block to store, it stays true.
  if (!context.check) {
    root["changed"] = picojson::value(report.changed);
  } else if (blocksWould) {
    root["changed"] = picojson::value(true);
  }
  picojson::array blocks;
  for (const BlockOutcome& block : report.blocks) {
    Object entry;
    entry["name1"] = Text(block.name.name1);
    entry["name2"] = Text(block.name.name2);
    entry["outcome"] = picojson::value(std::string(BlockStateName(block.state)));
    blocks.emplace_back(std::move(entry));
  }
  root["blocks"] = picojson::value(std::move(blocks));
  if (!report.blocksNote.empty()) root["blocksNote"] = Text(report.blocksNote);
  return Serialized(std::move(root));
}

}  // namespace palvex::tasks
