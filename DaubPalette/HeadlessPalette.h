// The palette without its window: the palette's state (idle, filter running, painting) and the
// commands its buttons give, taken as text lines from the host (pl::test::PluginCommands). It is
// made instead of the window when the host asks for the headless side, so that a script can run
// filters through the palette, paint and apply without any window on screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "HostEvents.h"

namespace daub {

class HeadlessPalette : public PaletteWindow {
 public:
  HeadlessPalette(const PaletteHostCallbacks* callbacks, std::vector<SectionRecord*> sections);
  ~HeadlessPalette() override;
  HeadlessPalette(const HeadlessPalette&) = delete;
  HeadlessPalette& operator=(const HeadlessPalette&) = delete;

  // The window factory's form.
  static PaletteWindow* Create(const BasicSuite* basic, const PaletteHostCallbacks* callbacks,
                               const std::vector<SectionRecord*>& sections, const std::vector<int32_t>& counts);

  void ShowPalette() override { shown_ = true; }
  void DestroyNow() override { delete this; }
  bool IsPainting() const override { return state_ == 2; }
  void SetState(int32_t state) override;
  void ShowWarning(const wxString& text) override;
  void RecordRun(int32_t section, int32_t filter, int32_t position) override;
  void RebuildSectionButtons(int32_t) override {}
  void ShowAndSelectFilterButton(int32_t section, int32_t filter, int32_t position) override;

  // One command, answered with one line:
  //   "run SECTION FILTER"          a filter button: "status S state N"
  //   "tool paint|erase|fill|clear" a tool button while painting: "status S"
  //   "apply [layer]"               Apply, merged down or as a layer of its own: "status S"
  //   "discard"                     Discard: "status S"
  //   "state"                       "state N section S filter F"
  // A command that does not apply answers "error: ..." and changes nothing.
  std::string Command(const std::string& line);

 private:
  const PaletteHostCallbacks* callbacks_;
  std::vector<SectionRecord*> sections_;
  int32_t state_ = 0;
  int32_t section_ = -1;
  int32_t filter_ = -1;
  bool shown_ = false;
};

}  // namespace daub
