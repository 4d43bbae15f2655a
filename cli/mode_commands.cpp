// mode in|out: the printer's setting mode.
#include <CLI/CLI.hpp>

#include "cli/commands.h"

namespace palvex::cli {

// Both callbacks just store the work in invocation.run, so parsing does not open a session. Each
// direction runs in its own session with a single engine call, and nothing here switches the mode
// back afterwards: after "mode in", leaving takes a separate "mode out".
void AddModeCommands(CLI::App& app, Invocation& invocation) {
  CLI::App* mode = app.add_subcommand("mode", "Switch the printer into or out of its setting mode");
  // Makes "mode" without "in" or "out" a parse error.
  mode->require_subcommand(1);
  CLI::App* in = mode->add_subcommand("in", "Enter the setting mode (retries for up to 15 s)");
  in->callback([&invocation] {
    invocation.run = [&invocation] {
      PrinterSession session(invocation.global);
      session.Run("ModeIn", "entering the setting mode (ModeIn)", [](IPalvex* engine) { return ModeIn(engine); });
    };
  });
  CLI::App* out = mode->add_subcommand("out", "Leave the setting mode (waits up to 15 s)");
  out->callback([&invocation] {
    invocation.run = [&invocation] {
      PrinterSession session(invocation.global);
      session.Run("ModeOut", "leaving the setting mode (ModeOut)", [](IPalvex* engine) { return ModeOut(engine); });
    };
  });
}

}  // namespace palvex::cli
