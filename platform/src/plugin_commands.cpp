// The host's line to an automation plug-in's headless side.
#include "pl/plugin_commands.h"

namespace pl {
namespace test {
namespace {

// Holds one process-wide handler, its context and a headless flag; Send passes a command straight
// to that handler, without locking or consulting the flag.
struct Line {
  bool headless = false;
  PluginCommands::Handler handler = nullptr;
  void* context = nullptr;
};

Line& L() {
  static Line l;
  return l;
}

}  // namespace

void PluginCommands::SetHeadless(bool headless) { L().headless = headless; }
bool PluginCommands::Headless() { return L().headless; }

void PluginCommands::SetHandler(Handler handler, void* context) {
  L().handler = handler;
  // A null handler clears the context too, so no stale pointer remains.
  L().context = handler ? context : nullptr;
}

bool PluginCommands::HasHandler() { return L().handler != nullptr; }

// False means no handler was set, and *answer is then untouched; a null answer still runs the
// command.
bool PluginCommands::Send(const std::string& command, std::string* answer) {
  if (!L().handler) return false;
  const std::string a = L().handler(command, L().context);
  if (answer) *answer = a;
  return true;
}

}  // namespace test
}  // namespace pl
