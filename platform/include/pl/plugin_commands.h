// Commands a host's test script gives an automation plug-in that runs without its windows: the
// host asks for the headless side before the plug-in starts, and the plug-in, while it runs,
// registers the handler that takes the commands its window's buttons would otherwise give.
// Nothing is asked or registered by default. Host main thread only.
#pragma once

#include <string>

#include "pl/api.h"

namespace pl {
namespace test {

class PL_API PluginCommands {
 public:
  // Answers one command line; `context` is the one given with the handler.
  using Handler = std::string (*)(const std::string& command, void* context);

  static void SetHeadless(bool headless);
  static bool Headless();

  // A null handler removes the one registered.
  static void SetHandler(Handler handler, void* context);
  static bool HasHandler();
  // False, with nothing answered, when no handler is registered.
  static bool Send(const std::string& command, std::string* answer);
};

}  // namespace test
}  // namespace pl
