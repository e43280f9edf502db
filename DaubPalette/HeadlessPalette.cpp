/*
 * Stands in for the palette window and drives the same callbacks from text commands. The
 * constructor registers Handler, which passes each line through Answer to Command; Command checks
 * the state, calls the host callback and moves between idle (0), running (1) and painting (2). The
 * notifier's side can also change the state through the PaletteWindow methods.
 */
#include "HeadlessPalette.h"

#include <sstream>

#include "Localizer/Localizer.h"
#include "PaletteStartup.h"
#include "pl/plugin_commands.h"

namespace daub {

namespace {

std::string Answer(PaletteWindow* window, const std::string& line) {
  // Exceptions stop here and become an error line, so none passes into the code that called the
  // handler.
  try {
    return static_cast<HeadlessPalette*>(window)->Command(line);
  } catch (...) {
    return "error: the command failed";
  }
}

std::string Handler(const std::string& line, void* context) {
  return Answer(static_cast<PaletteWindow*>(context), line);
}

}  // namespace

HeadlessPalette::HeadlessPalette(const PaletteHostCallbacks* callbacks, std::vector<SectionRecord*> sections)
    : callbacks_(callbacks), sections_(std::move(sections)) {
  // The cast to PaletteWindow* matters: Handler turns the void pointer back into that type, and
  // the round trip is only valid with the same type on both sides.
  pl::test::PluginCommands::SetHandler(Handler, static_cast<PaletteWindow*>(this));
}

// Without this the handler would keep a pointer to a deleted palette.
HeadlessPalette::~HeadlessPalette() { pl::test::PluginCommands::SetHandler(nullptr, nullptr); }

PaletteWindow* HeadlessPalette::Create(const BasicSuite*, const PaletteHostCallbacks* callbacks,
                                       const std::vector<SectionRecord*>& sections, const std::vector<int32_t>&) {
  // The object must live on the heap, as DestroyNow deletes it. The section records are only
  // pointed to, not owned.
  return new HeadlessPalette(callbacks, sections);
}

void HeadlessPalette::SetState(int32_t state) {
  if (state >= 0 && state <= 2) state_ = state;
}

void HeadlessPalette::ShowWarning(const wxString& text) {
  const wxString shown = text.StartsWith("@") ? Localizer::Translate(text.utf8_string()) : text;
  PaletteMessage("warning: " + shown.utf8_string());
}

void HeadlessPalette::RecordRun(int32_t section, int32_t filter, int32_t) {
  section_ = section;
  filter_ = filter;
}

void HeadlessPalette::ShowAndSelectFilterButton(int32_t section, int32_t filter, int32_t) {
  section_ = section;
  filter_ = filter;
  shown_ = true;
  // Painting state lets the tool, apply and discard commands through after a run that did not
  // start here.
  SetState(2);
}

std::string HeadlessPalette::Command(const std::string& line) {
  std::istringstream in(line);
  std::string verb, word;
  in >> verb;
  std::vector<std::string> args;
  while (in >> word) args.push_back(word);
  auto status = [](int s) { return "status " + std::to_string(s); };

  // The number of words is part of each match, so "run 1" falls through to the unknown command
  // answer.
  if (verb == "state" && args.empty()) {
    return "state " + std::to_string(state_) + " section " + std::to_string(section_) + " filter " +
           std::to_string(filter_);
  }
  if (verb == "run" && args.size() == 2) {
    if (state_ != 0) return "error: the palette is not idle";
    long s = -1, f = -1;
    try {
      s = std::stol(args[0]);
      f = std::stol(args[1]);
    } catch (...) {
      return "error: run takes a section and a filter index";
    }
    if (s < 0 || size_t(s) >= sections_.size() || f < 0 || size_t(f) >= sections_[size_t(s)]->filters.size())
      return "error: no such filter";
    // While the callback runs the state is not 0, so a nested run command is refused.
    SetState(1);
    bool painting = false;
    const int result = callbacks_->runFilter(int32_t(s), int32_t(f), false, &painting);
    if (painting && result == 0) shown_ = true;
    // The paint flag decides, not the status: a run that reports an error after entering paint
    // mode can still be applied or discarded.
    SetState(painting ? 2 : 0);
    return status(result) + " state " + std::to_string(state_);
  }
  if (verb == "tool" && args.size() == 1) {
    if (state_ != 2) return "error: the palette is not painting";
    const std::string& t = args[0];
    // The second flag separates fill and clear from the two brush tools. Clear shares its first
    // flag with paint, and fill shares its own with erase.
    if (t == "paint") return status(callbacks_->setMaskPaintMode(true, false));
    if (t == "erase") return status(callbacks_->setMaskPaintMode(false, false));
    if (t == "fill") return status(callbacks_->setMaskPaintMode(false, true));
    if (t == "clear") return status(callbacks_->setMaskPaintMode(true, true));
    return "error: the tools are paint, erase, fill and clear";
  }
  if ((verb == "apply" && (args.empty() || (args.size() == 1 && args[0] == "layer"))) ||
      (verb == "discard" && args.empty())) {
    if (state_ != 2) return "error: the palette is not painting";
    const int result = verb == "apply" ? callbacks_->applyEffect(true, !args.empty()) : callbacks_->discardEffect(true);
    // The palette goes back to idle even when the callback reports a failure.
    SetState(0);
    return status(result);
  }
  return "error: unknown command \"" + line + "\"";
}

}  // namespace daub
