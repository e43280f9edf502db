// The filter plug-in's toolkit application and the key filter that tells the preview which
// modifier keys, and whether the space bar, are held.
#pragma once

#include <functional>

#include "tavApp.h"

class Preview;
class wxEvent;

// Modifier flags of the key filter; 4 is the command key (Ctrl here).
constexpr long kModifierAlt = 1, kModifierShift = 2, kModifierMeta = 4, kModifierSpace = 8;

class tavAppPreview : public tavApp {
  wxDECLARE_DYNAMIC_CLASS(tavAppPreview);

 public:
  tavAppPreview() = default;
  bool OnInit() override;
  int FilterEvent(wxEvent& event) override;

  void SetPreview(Preview* preview) { preview_ = preview; }
  long GetModifierFlags() const { return modifierFlags_; }

 private:
  bool spaceHeld_ = false;
  Preview* preview_ = nullptr;
  long modifierFlags_ = 0;
  wxDECLARE_EVENT_TABLE();
};

class VUROzizApp : public tavAppPreview {
 public:
  VUROzizApp() = default;
  ~VUROzizApp() override = default;
  bool OnInit() override;
};

// The application of a Start that shows no window: the toolkit's base services (configuration
// files, translations, logging to standard error) without the GUI toolkit, so no display is
// opened and no GUI library is initialised.
class VUROzizConsoleApp : public wxAppConsole {
 public:
  bool OnInit() override;
  int OnExit() override;
};

// Hands the preview its modifier flags (the preview's SetModifierKeys). The preview installs the
// function; until then the flags go nowhere.
using PreviewModifierKeysFn = std::function<void(Preview* preview, long flags)>;
void SetPreviewModifierKeysFunction(PreviewModifierKeysFn fn);
void SendPreviewModifierKeys(Preview* preview, long flags);

// The application factory: the toolkit's build-options check, then a new VUROzizApp.
wxAppConsole* CreateVUROzizApp();
// Makes the factory the toolkit's application initialiser (done at load and again before every
// toolkit start, so another toolkit user in the process cannot leave its own in place).
void InstallVUROzizAppInitializer();
// The same for a start without windows: the check, then a new VUROzizConsoleApp.
wxAppConsole* CreateVUROzizConsoleApp();
void InstallVUROzizConsoleAppInitializer();
