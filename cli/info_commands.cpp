// info, get and set: the device information as a whole, single values, and changes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/support/failure.h"
#include "cli/json_text.h"
#include "palvex/json_parser.h"

namespace palvex::cli {
namespace {

uint32_t Length(const std::string& text) { return static_cast<uint32_t>(text.size()); }

// The info, get and set commands call this first in their session, before they read a value or put
// a change.
void LoadDeviceInfo(PrinterSession& session, bool extended) {
  session.Run("Load", "loading the device information (Load)",
              [extended](IPalvex* engine) { return Load(engine, extended ? 1 : 0); });
}

std::string DeviceText(PrinterSession& session) {
  IJSONParser* document = nullptr;
  const std::string doing = session.Doing("reading the device document");
  Check(GetJOSNParser(session.Engine(), PALVEX_DOCUMENT_DEVICE, &document), doing);
  return DocumentText(document, doing);
}

// The value at `key`: a string as it is, anything else as compact JSON.
std::string ValueOf(PrinterSession& session, const std::string& key) {
  const std::string doing = session.Doing("reading " + key + " (GetValue)");
  uint32_t length = 0;
  const int32_t result = GetValueLength(session.Engine(), key.data(), Length(key), &length);
  // This one code is not an error yet: the value may exist without being a string, so it is looked
  // up in the document's JSON. When JsonAt finds nothing there, the Check below reports the
  // original error.
  if (result == PALVEX_ERROR_INVALID_ARGUMENT) {
    // Not a string: an object, array, number, ...
    if (auto json = JsonAt(DeviceText(session), key)) return *json;
  }
  Check(result, doing);
  // One zero byte more than the reported length keeps the buffer terminated, which the return
  // relies on: it takes the text up to the first zero byte.
  std::vector<char> buffer(length + 1, '\0');
  Check(GetValue(session.Engine(), key.data(), Length(key), buffer.data(),
                 static_cast<uint32_t>(buffer.size())),
        doing);
  return buffer.data();
}

void AddInfo(CLI::App& app, Invocation& invocation) {
  struct Options {
    bool extended = false;
    bool compact = false;
  };
  // The parser writes into these options and the command reads them after this function has
  // returned, so the callbacks share ownership to keep them alive.
  auto options = std::make_shared<Options>();
  CLI::App* info = app.add_subcommand("info", "Load the device information and print it as JSON");
  info->add_flag("--extended", options->extended, "ask for the length-prefixed answer form");
  info->add_flag("--compact", options->compact, "print the JSON on one line");
  // The callback runs while the command line is parsed and just stores the work; the session is
  // opened when run is called. invocation is held by reference and must outlive that call.
  info->callback([&invocation, options] {
    invocation.run = [&invocation, options] {
      PrinterSession session(invocation.global);
      LoadDeviceInfo(session, options->extended);
      const std::string text = FormatJson(DeviceText(session), !options->compact);
      std::printf("%s\n", text.c_str());
    };
  });
}

void AddGet(CLI::App& app, Invocation& invocation) {
  auto keys = std::make_shared<std::vector<std::string>>();
  CLI::App* get = app.add_subcommand(
      "get", "Load the device information and print each value asked for on its own line");
  get->add_option("KEY", *keys, "key path, members separated by \"/\" (e.g. Setting/Density)")
      ->required();
  get->callback([&invocation, keys] {
    // Checked during parsing, so an empty key is reported as a usage error before a session is
    // opened.
    for (const std::string& key : *keys) {
      if (key.empty()) throw CLI::ValidationError("KEY", "a key path may not be empty");
    }
    invocation.run = [&invocation, keys] {
      PrinterSession session(invocation.global);
      LoadDeviceInfo(session, false);
      // Every value first: nothing is printed when one of them fails.
      std::vector<std::string> values;
      for (const std::string& key : *keys) values.push_back(ValueOf(session, key));
      for (const std::string& value : values) std::printf("%s\n", value.c_str());
    };
  });
}

void AddSet(CLI::App& app, Invocation& invocation) {
  auto assignments = std::make_shared<std::vector<std::string>>();
  CLI::App* set = app.add_subcommand(
      "set",
      "Load the device information, put the changes into the change document and write it "
      "to the printer; succeeds only when the printer accepts");
  set->add_option("KEY=VALUE", *assignments, "a string value for a key path")->required();
  set->callback([&invocation, assignments] {
    std::vector<std::pair<std::string, std::string>> changes;
    for (const std::string& assignment : *assignments) {
      // The first "=" splits, so a value may contain more of them: "A/B=x=y" gives key "A/B" and
      // value "x=y". "A/B=" gives an empty value, while "=x" is refused for its empty key.
      const size_t equals = assignment.find('=');
      if (equals == std::string::npos || equals == 0) {
        throw CLI::ValidationError("KEY=VALUE", "expected KEY=VALUE, got \"" + assignment + "\"");
      }
      changes.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
    }
    // changes is captured by value because it is local to the callback, which has ended when this
    // runs.
    invocation.run = [&invocation, changes] {
      PrinterSession session(invocation.global);
      LoadDeviceInfo(session, false);
      // These calls fill the engine's change document; SetDeviceInfo below writes it to the
      // printer. A change that fails here ends the command before the setting mode is entered for
      // the write.
      for (const auto& [key, value] : changes) {
        Check(SetValue(session.Engine(), key.data(), Length(key), value.data(), Length(value),
                       PALVEX_DOCUMENT_CHANGE),
              session.Doing("putting " + key + " into the change document (SetValue)"));
      }
      session.InSettingMode([&session] {
        session.Run("SetDeviceInfo", "writing the changes to the printer (SetDeviceInfo)",
                    [](IPalvex* engine) { return SetDeviceInfo(engine, PALVEX_DOCUMENT_CHANGE); });
      });
      // Counts the assignments given, not distinct keys: the same key given twice counts as 2.
      std::printf("printer accepted %zu change%s\n", changes.size(), changes.size() == 1 ? "" : "s");
    };
  });
}

}  // namespace

void AddInfoCommands(CLI::App& app, Invocation& invocation) {
  AddInfo(app, invocation);
  AddGet(app, invocation);
  AddSet(app, invocation);
}

}  // namespace palvex::cli
