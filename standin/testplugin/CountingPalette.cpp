// An automation plug-in for the host's own tests, laid out in the palette's place in a plug-in
// folder of its own. Headless, it takes one command: "answers N" counts N scripted answers to one
// dialog, as the toolkit layer counts each answer it gives, and answers "error: ..." once that
// dialog has had more than the host allows since its counts last started again (where the toolkit
// layer would end the run). So a test sees when the host starts the counts again, without showing
// a hundred dialogs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pl/action_abi.h"
#include "pl/dialog_script.h"
#include "pl/entry.h"
#include "pl/plugin_commands.h"

PL_DECLARE_MAIN_ENTRY(int32_t, CountingPaletteEntry, const char* caller, const char* selector, void* message);

namespace {

std::string Command(const std::string& command, void*) {
  const std::string verb = "answers ";
  if (command.compare(0, verb.size(), verb) != 0) return "error: unknown command \"" + command + "\"";
  const long n = std::strtol(command.c_str() + verb.size(), nullptr, 10);
  for (long i = 1; i <= n; ++i)
    if (!pl::test::DialogScript::CountAnswerTo("Counted"))
      return "error: answer " + std::to_string(i) + " brought the dialog back once too often";
  return "counted " + std::to_string(n);
}

}  // namespace

int32_t CountingPaletteEntry(const char* caller, const char* selector, void*) {
  if (std::strcmp(caller, kSPInterfaceCaller) != 0) return 0;
  if (std::strcmp(selector, kSPStartupSelector) == 0 && pl::test::PluginCommands::Headless())
    pl::test::PluginCommands::SetHandler(Command, nullptr);
  else if (std::strcmp(selector, kSPShutdownSelector) == 0)
    pl::test::PluginCommands::SetHandler(nullptr, nullptr);
  return 0;
}
