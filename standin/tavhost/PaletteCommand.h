// `tavhost palette` and `tavhost filter-server`.
#ifndef TAVHOST_PALETTE_COMMAND_H
#define TAVHOST_PALETTE_COMMAND_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavhost {

// A bad value of a palette option.
struct PaletteUsageError : std::runtime_error {
  explicit PaletteUsageError(const std::string& m) : std::runtime_error(m) {}
};

struct PaletteOptions {
  std::string executable;   // this program, started again as the filter server
  std::string plugins;      // the plug-ins' tree
  std::string image;
  bool show = false;        // send "Do It" with play option 1 after "Ntfy"; on the caller's display
                            // and without a script, the run lasts until a person closes the window
  std::string fakeFilter;   // dRes replies of a fake filter; empty: the real one out of process
  std::string events;       // the events script
  std::string hostLimits;   // full | limited | version:N | fail
  bool notifyNested = false;
  bool headless = false;    // the palette without its window, driven by "palette ..." lines
  std::string filterEvent;  // the filter's event code; empty: as its bundle names it
  std::string record;
  std::string save;         // where the document goes at the end of the run, as it is seen then
  std::vector<std::string> answers;  // how the filter's dialogs are answered (tavhost's --answer)
  int64_t maxPixels = 0;    // the largest image read (IN and a script's `open`); 0 for the default
};

int PaletteCommand(const PaletteOptions& options);
int FilterServerCommand(int fd, const std::string& bundle, const std::vector<std::string>& answers);

}  // namespace tavhost

#endif
