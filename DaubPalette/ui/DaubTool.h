// The palette window: a floating tool-framed dialog whose scrolling body holds one foldable section
// of filter buttons per configured section and a Tools section with the hint and the Paint, Erase,
// Fill, Clear, Discard and Apply buttons; a bottom bar carries the settings button and a size grip.
// It can collapse to its title bar. Everything runs on the host's main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ConfigText.h"
#include "FilterRun.h"
#include "HostEvents.h"
#include "PaletteDialogBase.h"
#include "PaletteHostState.h"

class BaseButton;
class FoldPanel;
class TextualButton;
class wxBoxSizer;
class wxPanel;
class wxStaticText;

namespace daub {

class DPFilterButton;

// The prefix of a filter's selection parameter text; a favourite is this prefix + the stored id.
extern const char kSelectedFilterPrefix[];  // "str:SelectedFilter="

// What a filter button's command id designates: the section, the filter in it, the button's
// position in the window's button list and its favourite slot (-1 for the filter's own button).
struct ButtonRef {
  int32_t section = 0;
  int32_t filter = 0;
  int32_t position = 0;
  int32_t favorite = -1;
  bool operator==(const ButtonRef& o) const {
    return section == o.section && filter == o.filter && position == o.position && favorite == o.favorite;
  }
};

enum PaletteState : int32_t { kStateNone = -1, kStateIdle = 0, kStateFilterRunning = 1, kStatePainting = 2 };

// The window's size limits: with width -1 nothing changes; otherwise the width is raised to the
// window's minimum and the sizer's minimum width, the height to the sizer's minimum height + 20.
wxSize ClampPaletteSize(int width, int height, int minWidth, const wxSize& sizerMinimum);

// The notifier's factory form: the palette window, hidden, with no parent.
PaletteWindow* CreateDaubTool(const BasicSuite* basic, const PaletteHostCallbacks* callbacks,
                              const std::vector<SectionRecord*>& sections, const std::vector<int32_t>& filterCounts);

// The help page beside the palette's bundle folder, as a file address with spaces escaped.
wxString HelpPageAddress(const wxString& bundlePath);

// Command ids of the window's own controls.
enum {
  kIdPaint = 1000,
  kIdErase = 1001,
  kIdFill = 1002,
  kIdClear = 1003,
  kIdDiscard = 1004,
  kIdApply = 1005,
  kIdSettings = 1006,
};

class DaubTool : public DialogBase, public PaletteWindow {
 public:
  DaubTool(wxWindow* parent, const BasicSuite* basicSuite, const PaletteHostCallbacks* callbacks,
           const std::vector<SectionRecord*>& sections, const std::vector<int32_t>& filterCounts);
  ~DaubTool() override;

  // PaletteWindow
  void ShowPalette() override;
  void DestroyNow() override;
  // FilterRunView
  void RecordRun(int32_t section, int32_t filter, int32_t position) override;
  void RebuildSectionButtons(int32_t section) override;
  void ShowAndSelectFilterButton(int32_t section, int32_t filter, int32_t position) override;

  bool IsPainting() const override { return state == kStatePainting; }
  void SetState(int32_t newState) override;
  void ShowWarning(const wxString& text) override;
  void SelectFilterButton(int32_t position);
  void UpdateHint();
  // Wraps the hint again when the label's width is no longer the one it was wrapped at.
  void RewrapHintIfResized();
  void PaintBackground(wxDC& dc, const wxRect& inner) override;

  // The favourites list of a section, each entry "str:SelectedFilter=" + the stored id; *from,
  // when given, gets the path of the file it was read from. *usersCopy, when given, gets how the
  // user's copy was read (see favorites::Read): held or refused, the list is not its, and a change
  // of it is not saved.
  std::vector<wxString> LoadFavorites(int32_t section, wxString* from = nullptr,
                                      configtext::FileRead* usersCopy = nullptr) const;
  // Writes a list's ids to the section's favourites file (nothing without a product id).
  void SaveFavorites(int32_t section, const std::vector<wxString>& list);
  // A yes/no question whose "do not show again" answer is kept under notAgainKey; wxID_YES
  // without asking when it was ticked before (or when ask is false).
  int32_t AskYesNo(const wxString& message, const wxString& notAgainKey, bool ask);

  // A line of a host's test script: "click LABEL", "right-click LABEL" (the shown button of that
  // label, or the shortened label a filter button shows), "tab CAPTION", "geometry X Y WIDTH
  // HEIGHT", "picture FILE" (the window as its own painting draws it), "state" (ending with the
  // caption of the tab the current section shows), "close" (its title bar's close box) or "shown" (whether the window is still open: "shown" or "closed").
  // The answer, or "error: ..." (WindowScript.cpp).
  std::string ScriptCommand(const std::string& line);
  BaseButton* ShowFilterButton(const wxString& label);

  // For tests and the glue.
  int32_t GetState() const { return state; }
  const std::vector<DPFilterButton*>& GetFilterButtons() const { return filterButtons; }
  const ButtonRef* FindRef(int id) const;
  FoldPanel* GetFoldPanel() const { return foldPanel; }
  wxPanel* GetToolsPanel() const { return toolsPanel; }
  wxStaticText* GetHintLabel() const { return hintLabel; }
  const wxString& GetHintText() const { return hintText; }
  TextualButton* GetToolButton(int id) const;
  int GetButtonBarHeight() const { return buttonBarHeight; }
  int GetMinWidth() const { return minWidth; }
  wxBoxSizer* GetBodySizer() const { return bodySizer; }
  bool GetApplyAsLayer() const { return applyAsLayer; }
  void GetSelection(int32_t* section, int32_t* filter, int32_t* position, int32_t* favorite) const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  wxWindow* BuildSectionPages(wxWindow* parent, int32_t s, const std::vector<wxString>& tabCaptions,
                              int32_t filterCount);
  wxPanel* BuildToolsSection(wxWindow* parent);
  DPFilterButton* MakeFilterButton(wxWindow* page, int id, const wxString& name);
  wxSize ClientArea() const;
  int32_t FirstPosition(int32_t section) const;
  bool IsCurrentButton(int32_t position) const;
  void ApplyTabRule();
  void SetSelectionFields(const ButtonRef& ref);
  void SetHint(const wxString& text);
  // Takes the host's script commands while the window lives.
  void RegisterScriptCommands(bool on);

  void OnCollapse(wxCommandEvent& event);
  void OnExpand(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnFilterButton(wxCommandEvent& event);
  void OnToolPaint(wxCommandEvent& event);
  void OnToolErase(wxCommandEvent& event);
  void OnToolFill(wxCommandEvent& event);
  void OnToolClear(wxCommandEvent& event);
  void OnDiscard(wxCommandEvent& event);
  void OnApply(wxCommandEvent& event);
  void OnCloseWindow(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnSettings(wxCommandEvent& event);
  void ToolCommand(bool paintIn, bool fill, const char* hintKey);
  void OnToggleFavorite(wxCommandEvent& event);
  // Moves every ref at or behind a position by `by`, except the one of skipId.
  void MoveRefs(int32_t from, int32_t by, int skipId);

  int32_t currentSection = 0;
  int32_t currentFilter = 0;
  int32_t currentPosition = 0;
  int32_t currentFavorite = -1;
  const PaletteHostCallbacks* hostCallbacks = nullptr;
  std::vector<SectionRecord*> sections;
  std::vector<int32_t> sectionFilterCounts;
  FoldPanel* foldPanel = nullptr;
  wxPanel* toolsPanel = nullptr;
  std::map<int, ButtonRef> buttonRefs;
  std::vector<DPFilterButton*> filterButtons;  // not owned: the pages own their buttons
  wxStaticText* hintLabel = nullptr;
  // The label's width when the hint was last wrapped; a label resized since then (its section
  // unfolded, the window resized) wraps the hint again at its new width.
  int hintWrapWidth = -1;
  bool hintUpdating = false;
  bool hintRewrapQueued = false;
  TextualButton* paintButton = nullptr;
  TextualButton* eraseButton = nullptr;
  TextualButton* fillButton = nullptr;
  TextualButton* clearButton = nullptr;
  TextualButton* discardButton = nullptr;
  TextualButton* applyButton = nullptr;
  int32_t state = kStateNone;
  const BasicSuite* basicSuite = nullptr;
  int buttonBarHeight = 0;
  wxSize savedClientSize{0, 0};
  int minWidth = 0;
  wxBoxSizer* bodySizer = nullptr;
  wxBoxSizer* bottomBar = nullptr;
  bool applyAsLayer = true;
  wxString hintText;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace daub
