// The installer's pane interface: a pane bundle exports PlCreateInstallerPane, and the installer
// runner (tavinstaller) shows the pane's content on one page with Back and Continue buttons.
#pragma once

#include <cstdint>

class wxWindow;

namespace pl {

enum class PaneDirection { Forward = 0, Backward = 1 };

// What the runner hands a pane. The tick hook, when set, replaces the platform clock's 1/60 s
// delay, so a runner or a test can make a pane's waiting instant.
struct PaneHost {
  uint32_t version;          // kPaneHostVersion
  const char* hostsFolder;   // where the installer's scripts leave their files (no trailing "/")
  void (*delayTicks)(void* context, uint32_t ticks);
  void* context;
};
constexpr uint32_t kPaneHostVersion = 1;

// One installer page.
class InstallerPane {
 public:
  virtual ~InstallerPane() = default;
  // Builds the page's controls as children of `page`.
  virtual void CreateContent(wxWindow* page) = 0;
  virtual void DidEnterPane(PaneDirection direction) = 0;
  // Answers whether the page may be left.
  virtual bool ShouldExitPane(PaneDirection direction) = 0;
  virtual const char* Title() const = 0;
};

// The exported entry of a pane bundle; the runner owns (and deletes) the pane it returns.
using CreateInstallerPaneFn = InstallerPane* (*)(const PaneHost* host);
constexpr const char* kCreateInstallerPaneSymbol = "PlCreateInstallerPane";

}  // namespace pl
