// The palette's entry: the messages of the host (start-up, shut-down, About, the menu command),
// the toolkit started around the plug-in's life, and the application object the toolkit runs.
#pragma once

#include <cstdint>

#include "tavApp.h"
#include "pl/action_abi.h"

namespace daub {

// The four-character code answered when an exception escapes a message.
constexpr int32_t kPaletteExceptionResult = 0x5061726D;  // 'Parm'

int32_t PaletteMain(const char* caller, const char* selector, void* message);
int32_t StartPaletteToolkit();
int32_t StopPaletteToolkit();
int32_t DispatchPaletteMessage(const char* caller, const char* selector, void* message);
int32_t ShowPaletteCommand(const PlActionParameters* parameters);

// Shows the about box modally (no parent); nothing without a running toolkit.
using AboutBoxFunction = void (*)(const BasicSuite* basic);
void SetAboutBoxFunction(AboutBoxFunction show);

}  // namespace daub

class DaubPaletteApp : public tavApp {
 public:
  DaubPaletteApp() = default;
  ~DaubPaletteApp() override = default;
  bool OnInit() override;
};

wxAppConsole* CreateDaubPaletteApp();
