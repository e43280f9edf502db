// The main dialog's input side: keys, the routing of every control's events to the parameter
// store and the filter, the custom tools on the previews and the previews' notifications.
#include <cstring>
#include <memory>

#include <wx/app.h>
#include <wx/colordlg.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include "ComboBox.h"
#include "ControlPointOverlay.h"
#include "CurveParams.h"
#include "DialogPreferences.h"
#include "DynamicParametersHostIPM.h"
#include "EditText.h"
#include "FilterBrowser.h"
#include "FoldPanel.h"
#include "IPMFilterObject.h"
#include "IPMFilterRegistry.h"
#include "ParamValueTypes.h"
#include "Preview.h"
#include "PreviewChildObject.h"
#include "QuickSaveSlots.h"
#include "Twirler.h"
#include "VUROzizApp.h"
#include "VUROzizDialog.h"
#include "Localizer/Localizer.h"

namespace {

// Leading part of the names of the dialog's own view controls. HandleControlEvent tries a name as
// a filter's control first and compares it with this prefix only when no registered filter claims
// it.
const char kPrefix[] = "LUP_3_0";

// The 48-byte value blocks handed to the filter with a parameter change.
struct ValueBlock {
  // Zero-filled, so the bytes behind a shorter value are defined: an integer fills 4 bytes, a
  // point 8 and a colour 24 of the 48.
  unsigned char bytes[48] = {};
};

// The value is narrowed to 32 bits before the copy, so the filter finds a 4-byte integer at the
// start of the block whatever the platform's size of long.
ValueBlock IntBlock(long v) {
  ValueBlock b;
  const int32_t i = static_cast<int32_t>(v);
  std::memcpy(b.bytes, &i, sizeof i);
  return b;
}

// Components go in as three doubles from 0 to 1 in the order red, green, blue: 255 becomes 1.0 and
// 51 becomes 0.2. Alpha is not passed on.
ValueBlock ColourBlock(const wxColour& c) {
  ValueBlock b;
  const double rgb[3] = {c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0};
  std::memcpy(b.bytes, rgb, sizeof rgb);
  return b;
}

// x and then y, as two 32-bit integers at the start of the block.
ValueBlock PointBlock(const wxPoint& p) {
  ValueBlock b;
  const int32_t xy[2] = {p.x, p.y};
  std::memcpy(b.bytes, xy, sizeof xy);
  return b;
}

// A string without a dot comes back whole, which lets a plain "controlpoint" from a button serve
// as the last part of a tool name.
wxString AfterLastDot(const wxString& s) { return s.AfterLast('.'); }
// Without a dot the answer is empty. The tool handlers use this to get from "F.Tint.viewColor"
// back to the parameter "F.Tint".
wxString UpToLastDot(const wxString& s) { return s.Contains(".") ? s.BeforeLast('.') : wxString(); }

// The custom tools' 16 x 16 cursor pictures: an eyedropper (hot spot 1, 13), cross hairs (8, 8), a
// placement ring (10, 10) and a pin (4, 11); white with a black edge so they show on any image.
const int kToolHotSpots[4][2] = {{1, 13}, {8, 8}, {10, 10}, {4, 11}};

// Draws the shape in three passes: clear everything, make each '#' and its eight neighbours opaque
// while still black, then paint the '#' pixels white. What stays black and opaque is the one-pixel
// edge. An unknown kind gives the eyedropper.
wxImage ToolPicture(int kind) {
  static const char* const kShapes[4][16] = {
      {"..........###...", ".........#####..", "........######..", ".......######...", "......#.####....",
       ".....#...#......", "....#...#.......", "...#...#........", "..#...#.........", "..#..#..........",
       ".#..#...........", ".#.#............", "##..............", "#...............", "................",
       "................"},
      {".......#........", ".......#........", ".......#........", ".......#........", ".......#........",
       "................", "................", "#####.....######", "................", "................",
       ".......#........", ".......#........", ".......#........", ".......#........", ".......#........",
       "................"},
      {"..........#.....", "..........#.....", "..........#.....", "......#########.", ".....#....#...#.",
       ".....#....#...#.", ".....#....#...#.", "#####.....######", ".....#....#...#.", ".....#....#...#.",
       ".....#....#...#.", "......#########.", "..........#.....", "..........#.....", "..........#.....",
       "................"},
      {"......####......", ".....######.....", ".....######.....", "......####......", ".......##.......",
       "....########....", "......#..#......", "......#..#......", ".....#...#......", "....#...#.......",
       "....#..#........", "...#..#.........", "...#.#..........", "...##...........", "...#............",
       "................"}};
  kind = kind < 0 || kind > 3 ? 0 : kind;
  wxImage image(16, 16);
  // The alpha channel must exist before SetAlpha may be used. InitAlpha makes the pixels opaque,
  // hence the pass below that turns them all transparent.
  image.InitAlpha();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      image.SetRGB(x, y, 0, 0, 0);
      image.SetAlpha(x, y, 0);
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      if (kShapes[kind][y][x] != '#') continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          // The range test is needed because shapes touch the border: a '#' in row 0 has
          // neighbours in row -1, and the edge is simply cut off there.
          if (nx >= 0 && nx < 16 && ny >= 0 && ny < 16 && image.GetAlpha(nx, ny) == 0) image.SetAlpha(nx, ny, 255);
        }
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (kShapes[kind][y][x] == '#') image.SetRGB(x, y, 255, 255, 255);
  return image;
}

// Puts the dialog's custom tool on a preview (or a loupe): its picture inside the image, the arrow
// elsewhere.
template <class Target>
void SetToolOn(Target* target, const wxString& toolName, int kind) {
  // Clamped here as well as in ToolPicture, because kind also indexes the hot spots; both fall
  // back to 0, so picture and hot spot stay a pair.
  kind = kind < 0 || kind > 3 ? 0 : kind;
  target->SetCustomTool(toolName, ToolPicture(kind), nullptr, wxPoint(kToolHotSpots[kind][0], kToolHotSpots[kind][1]),
                        wxPoint(-1, -1));
}

// These values index both kShapes and kToolHotSpots, so the three must keep the same order.
enum { kEyedropperCursor = 0, kCoordinatesCursor = 1, kPlacementCursor = 2, kPinCursor = 3 };

}  // namespace

std::vector<wxAcceleratorEntry> VUROzizDialog::AcceleratorEntries() {
  // The tool letters are listed in both cases. Ids that share an action are told apart only where
  // a handler looks at them: OnZoomCommand fits the image for 1005 and goes to 100 % otherwise,
  // and OnShowFilterbrowser shows the browser for 1016.
  const int cmd = wxACCEL_CMD, alt = wxACCEL_ALT, shift = wxACCEL_SHIFT, none = wxACCEL_NORMAL;
  return {{cmd | alt, '0', 1006},         {cmd, '0', 1005},
          {cmd, WXK_NUMPAD0, 1005},       {cmd | alt, WXK_NUMPAD0, 1006},
          {none, 'a', 1010},              {none, 'A', 1010},
          {none, 'h', 1011},              {none, 'H', 1011},
          {none, 'z', 1012},              {none, 'Z', 1012},
          {alt, '1', 1017},               {alt, '2', 1016},
          {cmd, 'D', 1019},               {cmd, 'A', 1020},
          {cmd | shift, 'A', 1021},       {none, WXK_DELETE, 5107},
          {none, WXK_NUMPAD_DELETE, 5108}, {none, WXK_BACK, 5109},
          {none, WXK_ESCAPE, 5110},       {cmd, '+', 5111},
          {cmd, WXK_NUMPAD_ADD, 5112},    {cmd, '=', 5115},
          {cmd, '-', 5113},               {cmd, WXK_NUMPAD_SUBTRACT, 5114},
          {none, WXK_SPACE, 5116},        {none, WXK_RETURN, 5117},
          {none, WXK_NUMPAD_ENTER, 5118}};
}

// ---- the generic command handler ----

void VUROzizDialog::OnCommand(wxCommandEvent& event) {
  // An id is looked up among the filter's controls, then among the navigator's; what neither map
  // knows is offered to the quick-save slots. The name is copied out of the map so that it stays
  // valid should handling the event change the map.
  auto it = controlNames.find(event.GetId());
  if (it != controlNames.end()) {
    const wxString name = it->second;
    HandleControlEvent(event, name);
    return;
  }
  auto nav = navigatorKeys.find(event.GetId());
  if (nav != navigatorKeys.end()) {
    const wxString name = nav->second;
    HandleControlEvent(event, name);
    return;
  }
  if (slots) slots->HandleRequest(event);
}

void VUROzizDialog::HandleControlEvent(wxCommandEvent& event, const wxString& name) {
  wxString filterId, path;
  if (vuroziz::SplitControlName(name, &filterId, &path) && registry && registry->HasFilter(filterId)) {
    const wxEventType type = event.GetEventType();
    // While the filter is being told of a change, controls only echo what it wrote into the store
    // itself (a twin parameter, the defaults): that is no user change, and the store has it.
    IPMFilterObject* object = registry->GetFilterObject(filterId);
    // Page changes pass even then: they only record whether a section is open, which is no filter
    // parameter change and triggers no Notify.
    if (object && object->IsTellingFilter() && type != wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED) return;
    // Tested before the event type, because tool events from the previews are recognised by their
    // id. OnLoupeNotify gives its events this id for the same reason.
    if (event.GetId() == kPreviewId) {
      HandleToolEvent(event, name, filterId, path);
    } else if (type == wxEVT_COMMAND_BUTTON_CLICKED) {
      HandleButtonCommand(event, name, filterId, path);
    } else if (type == wxEVT_COMMAND_ENTER) {
      // The edited channel goes into the store, then the filter is told.
      if (event.GetString().StartsWith("splinecurve")) {
        curveparams::StoreSplineCurves(store, event, name);
        Notify(filterId, path, nullptr, nullptr);
      }
    } else if (type == wxEVT_COMMAND_LISTBOX_SELECTED) {
      // Only the selection is stored, under a name of its own beside the control's; neither the
      // filter nor the preview is told.
      if (store) store->SetInt(name + ".selectedIndex", event.GetInt(), true);
    } else if (type == wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED) {
      if (auto* twirler = dynamic_cast<Twirler*>(event.GetEventObject()))
        if (store) store->SetBool(name + ".open", twirler->IsExpanded(), false);
      // Skipped so that other handlers still get the page change and can lay out the opened or
      // closed section.
      event.Skip();
    } else {
      // The old value must be read before the new one overwrites it, since the filter gets both. A
      // control going from 10 to 25 sends blocks starting with 10 and 25; with nothing stored yet
      // the old value is 0.
      const long now = event.GetInt();
      long old = 0;
      if (store) store->GetInt(name, &old);
      if (store) store->SetInt(name, int(now), false);
      const ValueBlock oldBlock = IntBlock(old), newBlock = IntBlock(now);
      Notify(filterId, path, oldBlock.bytes, newBlock.bytes);
    }
    return;
  }
  // The name is taken apart one level at a time: "LUP_3_0.Ctrl.View.Pin" arrives in
  // DispatchCtrlCommand as "Ctrl.View.Pin", in DispatchViewCommand as "View.Pin" and in
  // HandlePinCommand as "Pin", while the prefix grows by the parts removed.
  if (name.StartsWith(kPrefix)) DispatchCtrlCommand(event, kPrefix, name.AfterFirst('.'));
}

void VUROzizDialog::SendParameterUpdate(const wxString& filterId, const wxString& path, const void* oldValue,
                                        const void* newValue) {
  IPMFilterObject* object = registry ? registry->GetFilterObject(filterId) : nullptr;
  if (!object) return;
  const wxScopedCharBuffer utf8 = path.utf8_str();
  // A writable copy of the path, with its terminating zero (hence the + 1). It lives until this
  // method returns, so it outlasts the call that points to it. The value pointers are passed on as
  // they are and may be null when a change has no values to report.
  std::unique_ptr<char[]> name(new char[utf8.length() + 1]);
  std::memcpy(name.get(), utf8.data(), utf8.length() + 1);
  IPM_CALL_UPDATEPARAMETER call{name.get(), oldValue, newValue};
  // Through the filter object: the call is serialised with the preview's worker.
  object->UpdateParameter(&call);
}

void VUROzizDialog::Notify(const wxString& filterId, const wxString& path, const void* oldValue,
                           const void* newValue) {
  // The filter hears of the change first, so that the preview requested next is worked out with
  // the new value.
  SendParameterUpdate(filterId, path, oldValue, newValue);
  UpdatePreview(true);
}

void VUROzizDialog::StartCustomTool(const wxString& toolName, int cursorKind, bool keepPlacement,
                                    bool keepNavigatorView) {
  // The tool name is more than a label: the preview sends it back with each tool event, and
  // OnPreviewNotify hands it to HandleControlEvent as if it were a control's name. It therefore
  // has to split into a filter and a path, or start with kPrefix.
  if (preview) {
    SetToolOn(preview, toolName, cursorKind);
    // -1 stands for no tool of the panel's own. OnControlPanelTool ignores that value, so a report
    // of this change cannot clear the placement that is just starting.
    if (controlPanel) controlPanel->SetTool(-1);
    ResetToolModes(keepPlacement, false, keepNavigatorView);
  }
  // Set after ResetToolModes, which may restore the navigator's view; the other way round, the
  // restore would run with the new tool already in place.
  if (navigator) SetToolOn(navigator, toolName, cursorKind);
}

void VUROzizDialog::HandleButtonCommand(wxCommandEvent& event, const wxString& name, const wxString& filterId,
                                        const wxString& path) {
  // The event's string tells what kind of button was pressed. An empty one is a plain filter
  // button, for which the filter is told without values and a running placement is left alone.
  const wxString s = event.GetString();
  if (s.empty()) {
    Notify(filterId, path, nullptr, nullptr);
    return;
  }
  // Every button with a role ends an earlier placement first. The release comes while
  // activePlacementButton still holds the old name, and before the controlpoint branch records the
  // new one.
  ReleasePlacementButton();
  activePlacementButton.clear();
  if (s == "colorpicker") {
    HandleColourCommand(name, filterId, path);
  } else if (s.StartsWith("eyedropper")) {
    const wxString kind = AfterLastDot(s);
    if (kind == "viewColor")
      StartCustomTool(UpToLastDot(name) + ".viewColor", kEyedropperCursor, false, true);
    else if (kind == "viewCoordinates")
      StartCustomTool(UpToLastDot(name) + ".viewCoordinates", kCoordinatesCursor, false, true);
  } else if (s.StartsWith("controlpoint")) {
    // Recorded before StartCustomTool, which is called with keepPlacement set; without that,
    // ResetToolModes would release this button again at once.
    activePlacementButton = name;
    if (store) {
      store->SetBool(name, true, true);
      store->SetBool(vuroziz::TwinButtonName(name), true, true);
    }
    // For a button "F.BtnAdd" with the string "controlpoint" the tool is named "F.controlpoint".
    // HandleToolEvent recognises it by the start of that last part.
    StartCustomTool(UpToLastDot(name) + "." + AfterLastDot(s), kPlacementCursor, true, false);
  } else if (s == "BtnClearControlPoints" || s == "BtnDeleteControlPoint") {
    // Both buttons share this call; only the clear button passes true. The preview is refreshed by
    // the Notify that follows.
    if (controlPoints) controlPoints->DeleteControlPoints(filterId, s == "BtnClearControlPoints");
    Notify(filterId, path, nullptr, nullptr);
  }
}

void VUROzizDialog::HandleColourCommand(const wxString& name, const wxString& filterId, const wxString& path) {
  // A mid grey stands in when the store has no usable colour, so the pickers open with a valid one
  // and the filter gets a valid old value.
  wxColour old;
  if (!store || !store->GetColour(name, &old) || !old.IsOk()) old = wxColour(128, 128, 128, 255);
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(old);
  data.SetCustomColour(0, old);
  wxColour chosen;
  // The host's own picker first; the toolkit's dialog only when the host has none that works.
  const int picked = PickHostColour(old, &chosen);
  // Cancelling ends here with the store untouched. Any other non-zero answer means the host's
  // picker failed, and the toolkit's dialog is tried instead.
  if (picked == -128) return;
  if (picked != 0) {
    wxColourDialog picker(this, &data);
    if (picker.ShowModal() != wxID_OK) return;
    chosen = picker.GetColourData().GetColour();
    // Only the toolkit's dialog confirmed with the old colour changes nothing; the host's picker
    // answers a colour that is stored and told whatever it is.
    if (chosen == old) return;
  }
  wxColour now(chosen.Red(), chosen.Green(), chosen.Blue(), 255);
  // With colour model 2 the choice is reduced to the average of its components before it is
  // stored: (200, 100, 60) gives 360 / 3 = 120 for all three. The division drops any remainder.
  if (colourModel == 2) {
    const int g = (now.Red() + now.Green() + now.Blue()) / 3;
    now = wxColour(g, g, g, 255);
  }
  store->SetColour(name, now, true);
  const ValueBlock a = ColourBlock(old), b = ColourBlock(now);
  Notify(filterId, path, a.bytes, b.bytes);
}

void VUROzizDialog::HandleToolEvent(wxCommandEvent& event, const wxString& name, const wxString& filterId,
                                    const wxString& path) {
  // Non-zero when the event's point lies on the image. Each action that uses the point asks for
  // this, while the clean-up on release does not.
  const long over = event.GetExtraLong();
  const int code = event.GetInt();
  const wxString last = AfterLastDot(path);
  const wxPoint* at = static_cast<const wxPoint*>(event.GetClientData());
  bool notify = false;
  ValueBlock oldBlock, newBlock;
  bool withValues = false;
  if (over != 0 && last.StartsWith("controlpoint")) {
    // The press adds the point (and goes on to drag it); the tool ends on the release below.
    if (code == 4) {
      // The button is released on the press already, although the tool stays active until code 6
      // so that the new point can be dragged.
      ReleasePlacementButton();
      if (at) PlaceControlPoint(filterId, path, *at);
    }
  }
  if (over != 0 && last == "viewColor" && at) {
    // Stored in RGB whatever the image's colour model; a colour that cannot be had stores nothing.
    ExtColor sampled{};
    // Runs for press, drag and release alike, so the stored colour and the preview follow the
    // mouse while the button is held. UpToLastDot removes the tool's own part: "F.Tint.viewColor"
    // stores into "F.Tint".
    if (SampleColourAt(*at, &sampled)) {
      const wxColour c(sampled.preview[0] & 0xFF, sampled.preview[1] & 0xFF, sampled.preview[2] & 0xFF, 255);
      if (store) store->SetColour(UpToLastDot(name), c, true);
      notify = true;
    }
  }
  if (over != 0 && last == "viewCoordinates" && at) {
    const wxString point = UpToLastDot(name);
    // Stays (0, 0) when the store has no point yet, and is read before SetPoint replaces it, so
    // the filter gets the true old position.
    wxPoint old(0, 0);
    if (store) {
      store->GetPoint(point, &old);
      store->SetPoint(point, *at, true);
    }
    oldBlock = PointBlock(old);
    newBlock = PointBlock(*at);
    withValues = notify = true;
  }
  // The release ends the tool wherever it happens, also outside the image; otherwise the custom
  // cursor and the pressed button would stay. It comes after the branches above, so a release on
  // the image still delivers its colour or point.
  if (code == 6) {
    ReleasePlacementButton();
    activePlacementButton.clear();
    if (controlPanel) controlPanel->ApplyTool();
    if (navigator) navigator->RestoreView();
  }
  // Only coordinates carry old and new values; a picked colour is announced with null pointers.
  // Both blocks are locals of this method, so the receiver may use them only during the call.
  if (notify) Notify(filterId, path, withValues ? oldBlock.bytes : nullptr, withValues ? newBlock.bytes : nullptr);
}

void VUROzizDialog::DispatchCtrlCommand(wxCommandEvent& event, const wxString& prefix, const wxString& rest) {
  if (rest.StartsWith("Ctrl")) DispatchViewCommand(event, prefix + "." + "Ctrl", rest.AfterFirst('.'));
}

void VUROzizDialog::DispatchViewCommand(wxCommandEvent& event, const wxString& prefix, const wxString& rest) {
  if (rest.StartsWith("View")) HandlePinCommand(event, prefix + "." + "View", rest.AfterFirst('.'));
}

void VUROzizDialog::HandlePinCommand(wxCommandEvent& event, const wxString& prefix, const wxString& rest) {
  // An event that is not from a preview is the pin control itself, which works as a three-way
  // switch: it breaks off a pick in progress, frees a pinned loupe, or starts picking a position.
  if (event.GetId() != kPreviewId) {
    if (!rest.StartsWith("Pin") || !preview || !navigator) return;
    if (navigator->IsPickingPinPosition()) {
      navigator->SetLoupeFollowsMouse(true);
      if (controlPanel) controlPanel->ApplyTool();
    } else if (navigator->IsLoupePinned()) {
      navigator->SetLoupeFollowsMouse(true);
    } else {
      navigator->RestoreView();
      navigator->BeginPinLoupe();
      // The pin is picked on the main preview only.
      SetToolOn(preview, prefix + "." + "Pin", kPinCursor);
      if (controlPanel) controlPanel->SetTool(-1);
      // keepPinPicking must be true here: BeginPinLoupe has just started the pick, and
      // ResetToolModes would otherwise end it straight away.
      ResetToolModes(false, true, false);
    }
    return;
  }
  // From here on the event comes from the pin tool on the preview. Press and drag do nothing; the
  // release decides.
  if (event.GetInt() != 6) return;
  if (controlPanel) controlPanel->ApplyTool();
  if (!navigator) return;
  const wxPoint* at = static_cast<const wxPoint*>(event.GetClientData());
  if (event.GetExtraLong() != 0 && at) {
    // The loupe is moved to the point first and then told to stop following the mouse, which
    // leaves it fixed there. A release outside the image pins nothing and goes back to following.
    navigator->TrackMainPreviewPoint(preview, *at);
    navigator->SetLoupeFollowsMouse(false);
  } else {
    navigator->SetLoupeFollowsMouse(true);
  }
}

void VUROzizDialog::ResetToolModes(bool keepPlacement, bool keepPinPicking, bool keepNavigatorView) {
  // Comes before the early return, so a pin pick is ended even when a placement is kept; only one
  // custom tool can be under way.
  if (navigator && !keepPinPicking && navigator->IsPickingPinPosition()) navigator->SetLoupeFollowsMouse(true);
  if (keepPlacement) return;
  if (navigator && !keepNavigatorView) navigator->RestoreView();
  ReleasePlacementButton();
  activePlacementButton.clear();
}

void VUROzizDialog::StartSelectionPointTool() {
  ReleasePlacementButton();
  // Does what a press on the filter's own button would do: the button and its "Small" twin are
  // shown pressed in the store, and the name is remembered so that the end of the tool can release
  // them.
  activePlacementButton = selectedFilter + "." + "BtnAddSelectionCP100";
  if (store) {
    store->SetBool(activePlacementButton, true, true);
    store->SetBool(activePlacementButton + "Small", true, true);
  }
  StartCustomTool(selectedFilter + "." + "controlpoint", kPlacementCursor, true, false);
}

// ---- the previews' notifications ----

void VUROzizDialog::OnPreviewNotify(wxCommandEvent& event) {
  // The code decides what the event's other fields mean. The extra long is the zoom for code 1,
  // selection flags for code 3 and an on-image mark for code 9; the client data is a scale, a
  // rectangle, an object slot, an offset or a point.
  const int code = event.GetInt();
  switch (code) {
    case 1: {
      if (controlPanel) {
        controlPanel->SetZoom(int(event.GetExtraLong()));
        if (const auto* scale = static_cast<const int32_t*>(event.GetClientData()))
          controlPanel->SetScale(scale[0], scale[1]);
      }
      if (!navigator) break;
      // At a zoom value of exactly 1 the navigator becomes a loupe; at any other value it is a
      // navigator again. The section's title changes with it.
      if (event.GetExtraLong() == 1) {
        navigator->SetLoupeMode(true, false);
        if (navigatorColumn)
          navigatorColumn->SetSectionLabel(navigator, Localizer::Translate("@VUROziz.CtrlPanel.View.Loupe.Title"));
      } else {
        // A pin pick makes sense only in loupe mode, so it is broken off, and the panel's tool put
        // back, before that mode is left.
        if (navigator->IsPickingPinPosition()) {
          navigator->SetLoupeFollowsMouse(true);
          if (controlPanel) controlPanel->ApplyTool();
        }
        navigator->SetLoupeMode(false, false);
        if (navigatorColumn)
          navigatorColumn->SetSectionLabel(navigator, Localizer::Translate("@VUROziz.CtrlPanel.View.Navigator.Title"));
      }
      break;
    }
    case 2:
      // Goes through all overlay lists, not only the selected filter's, and tolerates empty
      // entries.
      for (size_t i = 0; i < overlayListCount; ++i)
        if (overlayLists[i])
          for (PreviewChildObject* o : *overlayLists[i]) o->Deselect();
      break;
    case 3: {
      // Cleared before the checks, so that after a notification without a list or a rectangle code
      // 8 finds nothing to move.
      pointPositions.clear();
      PreviewChildObjectList* list = SelectedList();
      const wxRect* area = static_cast<const wxRect*>(event.GetClientData());
      if (!list || !area) break;
      const long flags = event.GetExtraLong();
      // With flags 0 the objects inside the rectangle are selected and the others deselected. With
      // 1 nothing changes; with 2 those inside join the selection; with 3 those inside leave it.
      // Bit 2 also records where the selected objects are, as starting points for a move.
      const bool a = flags & 1, m = flags & 2;
      for (PreviewChildObject* o : *list) {
        if (area->Intersects(o->GetRect())) {
          if (!a)
            o->SetSelected(true);
          else if (m)
            o->Deselect();
        } else if (flags == 0) {
          o->Deselect();
        }
        if (o->IsSelected() && m) pointPositions.emplace_back(o, o->GetPosition());
      }
      break;
    }
    case 4:
    case 5:
    case 6: {
      // The preview names the custom tool that sent the event.
      if (!event.GetString().empty()) HandleControlEvent(event, event.GetString());
      break;
    }
    case 7:
      // The slot is both input and output: it holds the object to copy and receives the copy. An
      // empty slot stays empty.
      if (auto** slot = static_cast<PreviewChildObject**>(event.GetClientData())) {
        // A control point is copied with its parameters; other objects clone themselves.
        auto* point = dynamic_cast<PreviewChildGenericControlPoint*>(*slot);
        if (point && controlPoints) {
          *slot = controlPoints->DuplicateControlPoint(selectedFilter, point->GetIndex(), 0);
          if (controlColumn) controlColumn->UpdateVirtualSize();  // the copy's rows joined the column
        } else if (*slot)
          *slot = (*slot)->Clone();
      }
      break;
    case 8:
      // The offset counts from the recorded start, not from the last step: a point recorded at
      // (100, 50) that gets (5, 0) and then (8, 0) ends at (108, 50). Adding to the current
      // position would sum the steps.
      if (const auto* d = static_cast<const int32_t*>(event.GetClientData()))
        for (const PreviewChildPosition& p : pointPositions) p.GetObject()->SetPosition(p.GetPosition() + wxPoint(d[0], d[1]));
      break;
    case 9:
      // Switches the pin directly on the preview, without the pin tool: a pinned loupe is set
      // free, any other is moved to the point and fixed there. Points off the image and navigator
      // mode are ignored.
      if (event.GetExtraLong() != 0 && navigator && navigator->IsLoupeMode()) {
        if (navigator->IsLoupePinned()) {
          navigator->SetLoupeFollowsMouse(true);
        } else {
          if (navigator->IsPickingPinPosition()) {
            if (controlPanel) controlPanel->ApplyTool();
          } else {
            navigator->SetLoupeFollowFlag(true);
          }
          if (const wxPoint* at = static_cast<const wxPoint*>(event.GetClientData()))
            navigator->TrackMainPreviewPoint(preview, *at);
          navigator->SetLoupeFollowsMouse(false);
        }
      }
      break;
    default:
      break;
  }
}

void VUROzizDialog::OnLoupeNotify(wxCommandEvent& event) {
  const int code = event.GetInt();
  // Only tool events matter from the loupe. They are passed on under the main preview's id, since
  // the handlers tell a tool event from a control's own event by that id.
  if (code < 4 || code > 6) return;
  event.SetId(kPreviewId);
  if (!event.GetString().empty()) HandleControlEvent(event, event.GetString());
}

void VUROzizDialog::OnControlPanelTool(wxCommandEvent& event) {
  // StartCustomTool and HandlePinCommand set -1 themselves. Choosing one of the panel's real
  // tools, in contrast, ends placement, pin picking and any special navigator view.
  if (event.GetInt() == -1) return;
  ResetToolModes(false, false, false);
}

// ---- overlay events ----

void VUROzizDialog::Update(PreviewChildObjectList* list, PreviewChildEvent* event, PreviewChildObject* object,
                           wxRect) {
  if (!list || !event || list->GetName() != selectedFilter) return;
  // The caller's event is gone by the time a deferred call runs: the call keeps a copy, which goes
  // with the call, also when the dialog is destroyed with the call still queued.
  std::shared_ptr<const PreviewChildEvent> copy(event->Clone());
  auto apply = [this, list, object, copy] {
    // The object may have been removed while the call waited: it must still be in its list.
    auto* update = dynamic_cast<const PreviewChildEventUpdate*>(copy.get());
    // Tested when the call runs, since the selected filter may have changed meanwhile. The order
    // matters: Contains only needs the pointer's value, whereas dynamic_cast reads the object and
    // may run only once the list has confirmed that it still exists.
    if (list->GetName() == selectedFilter && update && update->GetCode() == kChildChanged && update->GetApply() &&
        list->Contains(object) && dynamic_cast<PreviewChildGenericControlPoint*>(object)) {
      StoreEditedControlPoints(list);
      UpdatePreview(false);
    }
  };
  if (event->GetCode() == kChildRemoved)
    apply();
  else
    CallAfter(apply);
}

// ---- keys ----

bool VUROzizDialog::IsShiftDown() const {
  // The state comes from the application object's modifier flags, bit 2 for Shift and bit 4 in
  // IsCommandDown. With an application of another class both answer false.
  auto* app = dynamic_cast<tavAppPreview*>(wxTheApp);
  return app && (app->GetModifierFlags() & 2);
}

bool VUROzizDialog::IsCommandDown() const {
  auto* app = dynamic_cast<tavAppPreview*>(wxTheApp);
  return app && (app->GetModifierFlags() & 4);
}

void VUROzizDialog::OnToolKey(wxCommandEvent& event) {
  const int id = event.GetId();
  // The plain letter's command can also arrive with the command key held. It is then treated like
  // the combined shortcut: with Shift it starts the selection point tool, without it selects all
  // points.
  if (id == 1010 && IsCommandDown()) {
    if (IsShiftDown())
      StartSelectionPointTool();
    else
      OnSelectAllPoints(event);
    return;
  }
  if (!controlPanel) return;
  controlPanel->SetTool(id == 1010 ? 0 : id == 1011 ? 2 : 1);
}

void VUROzizDialog::OnSelectAllPoints(wxCommandEvent&) {
  if (PreviewChildObjectList* list = SelectedList())
    for (PreviewChildObject* o : *list) o->SetSelected(true);
}

void VUROzizDialog::OnAddPointKey(wxCommandEvent&) { StartSelectionPointTool(); }

void VUROzizDialog::OnShowFilterbrowser(wxCommandEvent& event) {
  // Two kinds of event end here: a control says by a non-zero integer that the browser is to be
  // shown, while a menu or accelerator command says it by its id.
  bool show = event.GetInt() != 0;
  if (event.GetEventType() == wxEVT_COMMAND_MENU_SELECTED) show = event.GetId() == 1016;
  ShowBrowser(show);
}

bool VUROzizDialog::CloseOpenList(bool pick) { return CloseOpenDropDown(this, pick); }

void VUROzizDialog::OnEscape(wxCommandEvent& event) {
  // A key meant for an open list closes that list only.
  if (CloseOpenList(false)) return;
  // Escape undoes one level at a time: an open list, then an active custom tool, and only then the
  // dialog. Without the early returns, breaking off a tool would also cancel the dialog.
  if (preview && preview->IsCustomToolActive()) {
    if (controlPanel) controlPanel->ApplyTool();
    return;
  }
  OnCancel(event);
}

void VUROzizDialog::OnDeleteKey(wxCommandEvent& event) {
  // A value box or text field that edits keeps its Backspace and Delete: the command is left
  // unhandled, and the toolkit then gives the focused window the key event that was pressed.
  if (EditText::EditingIn(wxWindow::FindFocus())) {
    event.Skip();
    return;
  }
  if (controlPoints) controlPoints->DeleteControlPoints(selectedFilter, false);
}

void VUROzizDialog::OnDuplicate(wxCommandEvent&) {
  if (controlPoints) controlPoints->DuplicateSelectedControlPoints(selectedFilter);
  UpdatePreview(true);
  if (controlColumn) {
    // The new rows must be counted in the column's size before scrolling; otherwise the end
    // scrolled to would be the old one, above the copies.
    controlColumn->UpdateVirtualSize();
    controlColumn->ScrollToEnd();
  }
}

void VUROzizDialog::OnZoomIn(wxCommandEvent&) {
  if (!preview) return;
  // The current centre is handed to the zoom step as its fixed point, so the keyboard zoom keeps
  // the same part of the image in view.
  double centre[2] = {0, 0};
  preview->GetViewCentre(&centre[0], &centre[1]);
  preview->ZoomStep(true, centre);
}

// The accelerator table matches a key by its unshifted code: where '+' is typed with Shift (on the
// key of '='), the table sees Command+Shift+'=' and finds nothing. The key's symbol for the level
// the modifiers chose (the raw code here) is the character typed; a symbol below 256 is that
// character itself. The keypad's '+' has a symbol and a command of its own.
void VUROzizDialog::OnPlusCharHook(wxKeyEvent& event) {
  if (!event.CmdDown() || event.AltDown() || event.GetRawKeyCode() != '+') {
    event.Skip();
    return;
  }
  // Sends the same command as the table's own '+' entry, so both ways of typing it reach one
  // handler. The key event is not skipped here and so goes no further.
  wxCommandEvent zoom(wxEVT_COMMAND_MENU_SELECTED, 5111);
  zoom.SetEventObject(this);
  GetEventHandler()->ProcessEvent(zoom);
}

void VUROzizDialog::OnZoomOut(wxCommandEvent&) {
  if (!preview) return;
  double centre[2] = {0, 0};
  preview->GetViewCentre(&centre[0], &centre[1]);
  preview->ZoomStep(false, centre);
}

void VUROzizDialog::OnZoomCommand(wxCommandEvent& event) {
  if (!preview) return;
  // Fitting needs no centre, as the whole image is shown; the change to 100 % keeps the current
  // one.
  if (event.GetId() == 1005) {
    preview->ZoomToFit();
  } else {
    double centre[2] = {0, 0};
    preview->GetViewCentre(&centre[0], &centre[1]);
    preview->ZoomTo100(centre);
  }
}
