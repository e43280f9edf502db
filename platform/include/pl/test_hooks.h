// Records of desktop actions, for tests: the calls that change the desktop (activating the
// process, raising a window's level) record themselves here, and tests assert on the record
// instead of on the window manager. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "pl/api.h"

namespace pl {
namespace test {

class PL_API Calls {
 public:
  // Appends one entry, such as "ActivateCurrentProcess" or "SetFloatingLevel 5".
  static void Record(const std::string& call);
  // Every entry since the last Clear, oldest first.
  static std::vector<std::string> All();
  // How many entries equal `call`.
  static size_t Count(const std::string& call);
  static void Clear();
};

}  // namespace test
}  // namespace pl
