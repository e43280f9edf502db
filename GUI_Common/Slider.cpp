/*
 * Keeps an integer within a range and lets the user change it by thumb, keys or typing, drawing
 * its parts itself in one window. The value box is an event handler pushed onto the slider, which
 * also draws it. The geometry comes from slider_math and is stored in rects_, which both hit
 * testing and painting read, so a layout must come before either. Changes from mouse, keys and
 * typing end in value_, move the thumb to match and are reported to the parent through Notify. A
 * default-constructed slider needs Create before use.
 */
#include "Slider.h"
#include "KitEvents.h"

#include <wx/accel.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cstdint>

#include "BaseButton.h"
#include "CheckBox.h"
#include "CrispDrawing.h"
#include "EditText.h"
#include "KitArt.h"
#include "KitArtData.h"
#include "KitFocus.h"
#include "KitFont.h"

namespace {

// Text and line colours.
const wxColour kTextActive(154, 154, 154);
const wxColour kTextInactive(80, 80, 80);

// The option pictures: selected and unselected, active and dimmed.
const char* const* OptionPicture(bool selected, bool active) {
  if (active) return selected ? kitart::sliderOptionOn : kitart::sliderOptionOff;
  return selected ? kitart::sliderOptionOnDimmed : kitart::sliderOptionOffDimmed;
}

}  // namespace

// The accelerator table sends key presses as menu commands, so the step ids in slider_math must
// stay within the range from kUp to kReset to reach OnStepCommand.
wxBEGIN_EVENT_TABLE(Slider, wxControl)
  EVT_KIT_MOUSE_GROUP(Slider::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(Slider::OnMouseCaptureLost)
  EVT_PAINT(Slider::OnPaint)
  EVT_MENU_RANGE(slider_math::kUp, slider_math::kReset, Slider::OnStepCommand)
  EVT_CHILD_FOCUS(Slider::OnChildFocus)
  EVT_KILL_FOCUS(Slider::OnKillFocus)
  EVT_TEXT(Slider::kValueBoxId, Slider::OnValueText)
wxEND_EVENT_TABLE()

Slider::Slider() { Init(); }

Slider::Slider(wxWindow* parent, wxWindowID id, int minValue, int value, int maxValue,
               const wxPoint& pos, const wxSize& size, const wxString& label,
               const wxBitmap& icon, const wxString& unit, bool showPlusSign, int thumbHeight,
               int style) {
  Init();
  Create(parent, id, minValue, value, maxValue, pos, size, label, icon, unit, style,
         showPlusSign, thumbHeight);
}

Slider::Slider(wxWindow* parent, wxWindowID id, int minValue, int value, int maxValue,
               const wxPoint& pos, const wxSize& size, const wxString& label,
               const wxString& unit, int style, bool showPlusSign, int thumbHeight, int scale) {
  Init();
  Create(parent, id, minValue, value, maxValue, pos, size, label, wxNullBitmap, unit, style,
         showPlusSign, thumbHeight);
  // The text and layout made by Create keep scale 1 until the value next changes.
  scale_ = slider_math::AcceptedScale(scale);
}

void Slider::Init() { wellColour_ = wxColour(0, 0, 0); }

Slider::~Slider() {
  if (HasCapture()) ReleaseMouse();
  // The pushed handler must be unhooked before the base destructor runs, since the toolkit expects
  // a window to have no extra handlers by then. RemoveEventHandler only unlinks it, so the delete
  // is still needed.
  if (valueBox_) {
    RemoveEventHandler(valueBox_);
    delete valueBox_;
    valueBox_ = nullptr;
  }
}

bool Slider::Create(wxWindow* parent, wxWindowID id, int minValue, int value, int maxValue,
                    const wxPoint& pos, const wxSize& size, const wxString& label,
                    const wxBitmap& icon, const wxString& unit, int style, bool showPlusSign,
                    int thumbHeight) {
  // Bounds given in reverse are swapped: 10 and 0 make the range 0 to 10. Later clamping relies on
  // minimum_ not exceeding maximum_.
  minimum_ = std::min(minValue, maxValue);
  maximum_ = std::max(minValue, maxValue);
  value_ = slider_math::Clamp(value, minimum_, maximum_);
  valueDefined_ = true;
  label_ = label;
  icon_ = icon;
  unit_ = unit;
  // The style picks the extras: 1 a single row, 2 a check box, 3 a colour well, 4 an icon at the
  // left, 5 an icon in place of the texts, 6 and 7 a check box with two options. Styles 4 and 5
  // without a valid icon behave as a plain slider.
  hasLeftIcon_ = style == 4 && icon.IsOk();
  iconOnly_ = style == 5 && icon.IsOk();
  hasCheckBox_ = style == 2 || style == 6 || style == 7;
  hasOptions_ = style == 6 || style == 7;
  optionsMode_ = style == 6 ? 1 : style == 7 ? 2 : 0;
  hasColourWell_ = style == 3;
  singleRow_ = style == 1;
  option1Text_.clear();
  option2Text_.clear();
  selectedOption_ = 0;
  // A slider with a check box therefore starts inactive, since IsActive also asks for the tick.
  checked_ = false;
  showPlusSign_ = showPlusSign;
  resetMode_ = 0;
  defaultText_.clear();
  commandString_.clear();
  checkBoxToolTip_.clear();
  thumbClicked_ = false;
  scale_ = 1;
  thumbHeight_ = std::max(thumbHeight, 1);
  if (hasCheckBox_) {
    checkBoxImage_ = KitArt::Bitmap(kitart::checkBoxEnabled);
    checkMarkImage_ = CheckBox::MarkBitmap(true);
  }
  wellColour_ = wxColour(0, 0, 0, 255);
  pressPart_ = -1;
  editing_ = valueBoxHover_ = pressedWithLeft_ = proposedShown_ = endLabelsShown_ = false;

  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                         wxDefaultValidator, "control"))
    return false;
  // The paint handler draws the background itself, so the toolkit is told not to erase it first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  font_ = KitTextFont(this);

  // The box starts with an empty rectangle because the layout measures its texts through the box
  // itself. Its real place is set after LayoutParts below.
  valueBox_ = new EditText(this, kValueBoxId, FormatValue(value_), 3, wxRect(), font_,
                           EDITTEXT_ALIGN_RIGHT | EDITTEXT_DIGITS_HEIGHT |
                               EDITTEXT_TAB_NAVIGATION,
                           wxString(), unit_);
  valueBox_->SetColours(kTextActive, *wxWHITE, ParentBackground(), wxColour(110, 110, 110),
                        *wxWHITE);
  SetMinSize(DoGetBestSize());
  lastSize_ = GetSize();
  LayoutParts();
  valueBox_->SetRect(rects_.valueBox);
  // Once pushed, the box sees the window's events before the slider's own table does.
  PushEventHandler(valueBox_);
  UpdateThumbPosition();
  InstallAccelerators();
  kitfocus::OwnKeyboard(this);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Value model

wxString Slider::FormatValue(int v) const {
  return slider_math::FormatValue(v, showPlusSign_, scale_);
}

wxString Slider::GetValueText() const { return FormatValue(value_); }

// Decides whether the value can be changed by the user and whether parts are drawn bright: an
// unticked check box has the same effect as a disabled window.
bool Slider::IsActive() const { return IsEnabled() && (!hasCheckBox_ || checked_); }

// The thumb can stand somewhere other than the value. With the range 0 to 100, value 70 and
// default text "50", a disabled slider shows its thumb at 50 while value_ stays 70. Without a
// readable default the thumb stays at the value.
int Slider::PositionValue() const {
  if (valueDefined_ && IsEnabled()) return value_;
  int64_t d = 0;
  if (!defaultText_.empty() && slider_math::ParseInt(defaultText_, &d))
    return slider_math::Clamp(d, minimum_, maximum_);
  return value_;
}

// Changes only the thumb's x; its y comes from the layout. Nothing is repainted here, so callers
// refresh the old and new places.
void Slider::UpdateThumbPosition() {
  rects_.thumb.x = slider_math::ThumbX(rects_.shaft.x, rects_.shaft.width, thumbHeight_,
                                       PositionValue(), minimum_, maximum_);
}

// Turning undefined writes "-" into the box, but turning defined writes no text: callers follow up
// with ShowValueText.
void Slider::SetValueDefined(bool defined) {
  if (defined == valueDefined_) return;
  valueDefined_ = defined;
  if (!defined && valueBox_) valueBox_->SetValue("-");
  UpdateThumbPosition();
}

void Slider::ShowValueText() {
  if (valueBox_) valueBox_->SetValue(FormatValue(value_));
}

void Slider::SetValue(int v, bool notify, bool defined) {
  const int c = slider_math::Clamp(v, minimum_, maximum_);
  // Compares after clamping, so asking for 15 when the range ends at 10 and the value is already
  // 10 neither repaints nor notifies.
  if (c == value_ && defined == valueDefined_) return;
  value_ = c;
  SetValueDefined(defined);
  // An undefined value keeps showing "-".
  if (valueDefined_) ShowValueText();
  const wxRect old = rects_.thumb;
  UpdateThumbPosition();
  RefreshRect(old.Union(rects_.thumb), true);
  RefreshRect(rects_.value, true);
  if (notify) Notify(false, false, false);
}

// Reads the value back from the thumb's pixel position. It does not notify; MoveThumbTo does that
// once the thumb has settled.
void Slider::SetValueFromThumb() {
  value_ = slider_math::ValueFromThumb(rects_.thumb.x, thumbHeight_, rects_.shaft.x,
                                       rects_.shaft.width, minimum_, maximum_);
  SetValueDefined(true);
  ShowValueText();
}

// A text that is no integer or lies outside the current range is refused and the earlier default
// stays in force.
bool Slider::SetDefaultText(const wxString& text) {
  int64_t v = 0;
  if (!slider_math::ParseInt(text, &v) || v < minimum_ || v > maximum_) return false;
  defaultText_ = text;
  return true;
}

// Only stores the range. The shaft is four pixels thick instead of two while it is shown, which
// takes effect at the next layout.
void Slider::SetProposedRange(bool show, int from, int to) {
  proposedShown_ = show;
  proposedFrom_ = from;
  proposedTo_ = to;
}

// While shown, these two texts are painted in place of the label and the value box.
void Slider::SetRangeDescriptions(bool show, const wxString& left, const wxString& right) {
  endLabelsShown_ = show;
  leftEndText_ = left;
  rightEndText_ = right;
}

void Slider::SetSigned(bool showPlusSign) {
  showPlusSign_ = showPlusSign;
  // An undefined value becomes defined here, which also sends an update to the parent.
  if (valueDefined_)
    ShowValueText();
  else
    SetValue(value_, true, true);
  LayoutParts();
  // The value box follows its (possibly wider) rectangle, or it would draw where it was.
  if (valueBox_) valueBox_->SetRect(rects_.valueBox);
}

// The thumb is 2 * t - 1 pixels wide with its apex t - 1 pixels from either end: a height of 8
// gives a width of 15 and an inset of 7. Either pointer may be null when that side is not wanted.
void Slider::GetLayoutSpan(int* left, int* right) const {
  const int t = thumbHeight_;
  if (left) *left = hasColourWell_ ? 0 : (singleRow_ && !label_.empty()) ? 2 : t - 1;
  if (right) *right = singleRow_ ? 2 : t - 1;
}

void Slider::SetRange(int a, int b) {
  minimum_ = std::min(a, b);
  maximum_ = std::max(a, b);
  // Narrowing the range can change the value without an event: 80 becomes 50 when the range
  // shrinks to 0 to 50. A caller that mirrors the value has to read it again.
  value_ = slider_math::Clamp(value_, minimum_, maximum_);
  if (valueDefined_) ShowValueText();
  UpdateThumbPosition();
  Refresh();
}

void Slider::SetUnit(const wxString& unit) {
  unit_ = unit;
  if (valueBox_) valueBox_->SetSuffix(unit);
}

void Slider::SetOptionTexts(const wxString& first, const wxString& second) {
  option1Text_ = first;
  option2Text_ = second;
  LayoutParts();
  // With options the value box moves to the options' row.
  if (valueBox_) valueBox_->SetRect(rects_.valueBox);
}

void Slider::Notify(bool right, bool drag, bool command) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  bool commandHeld = command;
  wxCommandEvent event(wxEVT_COMMAND_SLIDER_UPDATED, GetId());
  event.SetInt(value_);
  // Two flags in one number: 2 for the right button and 1 for a drag still going on, so a
  // right-button drag sends 3.
  event.SetExtraLong((right ? 2 : 0) + (drag ? 1 : 0));
  // The handler gets the address of a local variable, valid only while ProcessEvent runs. The
  // event must therefore be processed at once and not queued, and a handler must not keep the
  // pointer.
  event.SetClientData(&commandHeld);
  event.SetString(commandString_);
  parent->GetEventHandler()->ProcessEvent(event);
}

void Slider::SendNavigation(bool forward) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  wxNavigationKeyEvent event;
  // There is no separate flag for going back: leaving out IsForward means the previous control.
  event.SetFlags(forward ? (wxNavigationKeyEvent::IsForward | wxNavigationKeyEvent::FromTab)
                         : wxNavigationKeyEvent::FromTab);
  event.SetCurrentFocus(this);
  event.SetEventObject(this);
  // The toolkit's panels leave such requests to the platform, which never sees the Tab the slider
  // took: unless the parent acts on it, the focus is moved here.
  if (!parent->GetEventHandler()->ProcessEvent(event)) kitfocus::MoveFocus(this, forward);
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void Slider::InstallAccelerators() {
  using namespace slider_math;
  // While the value box edits, its own keys (arrows left and right, Home, End, Tab) must reach
  // it: the toolkit would otherwise turn them into the slider's commands first.
  std::vector<wxAcceleratorEntry> e = {
      {wxACCEL_NORMAL, WXK_UP, kUp},         {wxACCEL_NORMAL, WXK_DOWN, kDown},
      {wxACCEL_SHIFT, WXK_UP, kShiftUp},     {wxACCEL_SHIFT, WXK_DOWN, kShiftDown},
      {wxACCEL_NORMAL, WXK_PAGEDOWN, kPageDown}, {wxACCEL_NORMAL, WXK_PAGEUP, kPageUp}};
  // Up, Down and the page keys stay installed during editing, so they still step the value while
  // the caret keys belong to the box.
  if (!editing_) {
    e.insert(e.end(), {{wxACCEL_NORMAL, WXK_RIGHT, kRight}, {wxACCEL_NORMAL, WXK_LEFT, kLeft},
                       {wxACCEL_SHIFT, WXK_RIGHT, kShiftRight},
                       {wxACCEL_SHIFT, WXK_LEFT, kShiftLeft},
                       {wxACCEL_NORMAL, WXK_TAB, kTabNext},
                       {wxACCEL_SHIFT, WXK_TAB, kTabPrevious}, {wxACCEL_NORMAL, WXK_END, kEnd},
                       {wxACCEL_NORMAL, WXK_HOME, kHome}});
  }
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(e.size()), e.data()));
}

// Switches only the flag and the key table. Opening or closing the box itself is a separate
// BeginEdit or EndEdit call that each caller has to pair with this one.
void Slider::SetEditing(bool editing) {
  if (editing == editing_) return;
  editing_ = editing;
  InstallAccelerators();
}

void Slider::OnStepCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  // Handled before the IsActive test, so Tab still leaves a slider whose check box is unticked.
  if (id == slider_math::kTabNext || id == slider_math::kTabPrevious) {
    SendNavigation(id == slider_math::kTabNext);
    return;
  }
  if (!IsActive()) return;
  // The target is 64 bits wide so that a step from a value near the limit of int cannot wrap
  // before it is clamped.
  int64_t target = 0;
  if (slider_math::CommandTarget(id, value_, minimum_, maximum_, resetMode_, &target))
    SetValue(slider_math::Clamp(target, minimum_, maximum_), true, true);
}

void Slider::OnValueText(wxCommandEvent&) {
  int v = 0;
  // Text that yields no usable value leaves value_, the thumb and the text as they are and sends
  // no event.
  if (!slider_math::TypedValue(valueBox_->GetValue(), scale_, minimum_, maximum_, &v)) return;
  value_ = v;
  SetValueDefined(true);
  const wxRect old = rects_.thumb;
  UpdateThumbPosition();
  RefreshRect(old.Union(rects_.thumb), true);
  // The box shows the value as it now is; the caret keeps its place before the same digits, so a
  // box emptied to "0" takes the next digit after the 0 (typing 3 there gives 3, not 30).
  const long typedLength = static_cast<long>(valueBox_->GetValue().length());
  // The caret is remembered as its distance from the end, because rewriting drops leading
  // characters. At scale 1, "05" with the caret after the 0 has a distance of 1; the box then
  // shows "5", and the caret goes to 1 - 1 = 0, still before the 5.
  const long fromEnd = typedLength - valueBox_->GetCaret();
  valueBox_->SetValue(wxString::Format("%d", value_ / scale_));
  const long shownLength = static_cast<long>(valueBox_->GetValue().length());
  if (shownLength != typedLength) valueBox_->SetInsertionPoint(std::max(0L, shownLength - fromEnd));
  Notify(false, false, false);
}

// Handling the event without skipping it stops it here, so it does not travel on to the parent's
// handlers.
void Slider::OnChildFocus(wxChildFocusEvent&) {}

// Typed digits have already reached value_ through OnValueText, so ending the edit only puts the
// formatted text back. The event is skipped because the toolkit needs focus events for its own
// work.
void Slider::OnKillFocus(wxFocusEvent& event) {
  if (editing_) {
    valueBox_->EndEdit();
    SetEditing(false);
    ShowValueText();
    RefreshRect(rects_.value, true);
  }
  event.Skip();
}

// Arriving by keyboard opens the value box for typing at once. An inactive slider takes the focus
// without opening it.
void Slider::SetFocusFromKbd() {
  SetFocus();
  if (IsActive() && valueBox_) {
    SetEditing(true);
    valueBox_->BeginEdit(true);
    RefreshRect(rects_.value, true);
  }
}

bool Slider::Enable(bool enable) {
  const bool changed = wxControl::Enable(enable);
  if (changed) Refresh();
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Parameter binding

void Slider::SetValue(const wxString&, int type, const void* value) {
  // The type number says what the pointer refers to: 1 a 64-bit integer, 2 an unsigned char, 3 a
  // double, 7 a wxColour. A pointer to anything else would be misread, and other numbers are
  // ignored. Only type 1 notifies the parent.
  if (!value) return;
  switch (type) {
    case 1: {
      // 64-bit on the way in: clamp before narrowing.
      const int64_t v = *static_cast<const int64_t*>(value);
      SetValue(slider_math::Clamp(v, minimum_, maximum_), true, true);
      break;
    }
    case 2:
      checked_ = *static_cast<const unsigned char*>(value) != 0;
      if (hasCheckBox_) RefreshRect(rects_.checkMark, false);
      break;
    case 3:
      if (hasOptions_) {
        const double d = *static_cast<const double*>(value);
        // A value that is not a number selects option 0. The clamp keeps the conversion within
        // int, where it is defined, and the fraction is cut off: 1.9 becomes 1.
        selectedOption_ = (d != d) ? 0 : static_cast<int>(std::clamp(d, -1e9, 1e9));
        Update();
      }
      break;
    case 7:
      wellColour_ = *static_cast<const wxColour*>(value);
      Refresh();
      break;
    default:
      break;
  }
}

bool Slider::GetValue(const wxString&, int type, void* out) {
  // False means that nothing was written: the pointer is null, the type is not readable, or this
  // slider has no such part. The colour, type 7, can be set but not read here.
  if (!out) return false;
  if (type == 1) {
    *static_cast<int64_t*>(out) = value_;
    return true;
  }
  if (type == 2 && hasCheckBox_) {
    *static_cast<unsigned char*>(out) = checked_ ? 1 : 0;
    return true;
  }
  if (type == 3 && hasOptions_) {
    *static_cast<double*>(out) = selectedOption_;
    return true;
  }
  return false;
}

void Slider::EnableControl(bool enable) { Enable(enable); }

void Slider::DoEnable(bool enable) {
  wxControl::DoEnable(enable);
  // Enabling, the slider's own or a parent's, changes where the thumb shows (the default
  // while disabled).
  UpdateThumbPosition();
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// Mouse

int Slider::HitTest(const wxPoint& p) const {
  // The first match wins, so the order matters: the thumb lies over the shaft and must be tested
  // before it, and the broad areas come last.
  const bool active = IsActive();
  const wxSize client = GetClientSize();
  const wxSize full = GetSize();
  if (active) {
    wxRect thumb = rects_.thumb;
    // Two extra pixels on each side make the thumb easier to grab, cut back to the window at its
    // edges.
    thumb.Inflate(2);
    thumb.Intersect(wxRect(0, 0, client.x, client.y));
    if (thumb.Contains(p)) return kHitThumb;
    if (rects_.shaft.Contains(p)) return kHitShaft;
    if (rects_.value.Contains(p)) return kHitValue;
  }
  if (hasOptions_ && active) {
    if (rects_.option1.Contains(p)) return kHitOption1;
    if (rects_.option2.Contains(p)) return kHitOption2;
    // A press between or beside the options lands in this band. Without it, the press would fall
    // through to kHitArea below and move the thumb.
    if (wxRect(0, rects_.option1.y - 7, full.x, rects_.option2.y + rects_.option2.height + 1)
            .Contains(p))
      return kHitOptionBand;
  }
  // Tested without asking for an active slider: unticking makes it inactive, so otherwise it could
  // not be ticked again.
  if (hasCheckBox_ && (rects_.leftPart.Contains(p) || rects_.label.Contains(p))) return kHitCheck;
  if (hasColourWell_) {
    if (rects_.wellButton.Contains(p)) return kHitWell;
    if (rects_.swatch.Contains(p)) return kHitSwatch;
  }
  // Anything left below the top seven rows counts as a press on the shaft, so the user need not
  // hit the thin line itself.
  if (active && wxRect(0, 7, full.x, full.y - 7).Contains(p)) return kHitArea;
  return kHitNone;
}

void Slider::HoverFromPointer(bool inside, const wxPoint& p) {
  // During a press the highlight is frozen, as it is in OnMouse.
  if (pressPart_ != -1) return;
  const bool hover = inside && HitTest(p) == kHitValue;
  if (hover == valueBoxHover_) return;
  valueBoxHover_ = hover;
  RefreshRect(rects_.value, true);
}

void Slider::MoveThumbTo(int x, bool drag, bool right, bool command) {
  // The old rectangle is taken before the move so that one repaint covers both the place left and
  // the place reached.
  const wxRect old = rects_.thumb;
  rects_.thumb.x =
      slider_math::KeepApexOnShaft(x, thumbHeight_, rects_.shaft.x, rects_.shaft.width);
  SetValueFromThumb();
  // The thumb is placed again from the value just read, so it snaps to that value's own position.
  // With few values on a long shaft it moves in visible jumps.
  UpdateThumbPosition();
  RefreshRect(old.Union(rects_.thumb), true);
  RefreshRect(rects_.value, true);
  // Sent on each call, even when the move was too small to change the value.
  Notify(right, drag, command);
}

void Slider::OnMouse(wxMouseEvent& event) {
  // Skipped at the start, so the toolkit's own handling, such as taking the focus, still follows
  // whichever branch returns.
  event.Skip();
  const wxPoint p = event.GetPosition();
  const bool command = event.CmdDown();
  const wxEventType t = event.GetEventType();
  const int t1 = thumbHeight_;

  if (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN) {
    // A second button pressed during a press is ignored, which keeps one press from taking over
    // another's drag.
    if (pressPart_ != -1) return;
    pressedWithLeft_ = t == wxEVT_LEFT_DOWN;
    pressPart_ = HitTest(p);
    if (pressPart_ != kHitThumb) thumbClicked_ = false;
    if (pressPart_ == kHitNone) return;
    // A press on the value while the capture is already held starts editing. It is not tracked as
    // a press of the slider's own, so pressPart_ goes back to -1.
    if (pressPart_ == kHitValue && HasCapture()) {
      if (!editing_) {
        SetEditing(true);
        valueBox_->BeginEdit(true);
      }
      RefreshRect(rects_.value, true);
      pressPart_ = -1;
      return;
    }
    // Other presses on a part close the value box. The key table is switched back too, so the
    // arrow keys move the slider again.
    SetEditing(false);
    valueBox_->EndEdit();
    ShowValueText();
    RefreshRect(rects_.value, true);
    if (!HasCapture()) CaptureMouse();
    switch (pressPart_) {
      case kHitArea:
      case kHitShaft:
        // Puts the apex under the pointer: with a thumb height of 8 and a press at x = 100 the
        // thumb goes to 93, and its apex, 7 pixels in, stands at 100.
        MoveThumbTo(p.x + 1 - t1, false, !pressedWithLeft_, command);
        // From here on the press counts as one on the thumb, so the user can go on dragging
        // without letting go. thumbXAtPress_ is read after the snap, when the thumb is in its real
        // place.
        pressPart_ = kHitThumb;
        pressPoint_ = p;
        thumbXAtPress_ = rects_.thumb.x;
        break;
      case kHitThumb:
        pressPoint_ = p;
        thumbXAtPress_ = rects_.thumb.x;
        // Set only for a press that hit the thumb itself. A double click resets the value only
        // when this flag survived the first click.
        thumbClicked_ = true;
        break;
      case kHitCheck: {
        const bool wasOn = checked_;
        // Changed before the event goes out, so a handler that reads the state finds the new one.
        // The whole window is repainted because the tick changes the colours of most parts.
        checked_ = !checked_;
        if (wasOn) valueBox_->EndEdit();
        Refresh();
        wxCommandEvent e(wxEVT_COMMAND_CHECKBOX_CLICKED, GetId());
        e.SetInt(checked_ ? 1 : 0);
        if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(e);
        break;
      }
      case kHitWell:
      case kHitSwatch: {
        wxCommandEvent e(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
        // Both parts send the same button event; the number tells them apart, 0 for the well
        // button and 1 for the swatch.
        e.SetInt(pressPart_ == kHitWell ? 0 : 1);
        if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(e);
        break;
      }
      case kHitOption1:
      case kHitOption2:
        // No event reports the choice; it can be read through GetValue with type 3.
        selectedOption_ = pressPart_ == kHitOption1 ? 0 : 1;
        Refresh();
        break;
      default:
        break;
    }
    return;
  }

  if (t == wxEVT_MOTION) {
    if (pressPart_ == -1) {
      const int hit = HitTest(p);
      SetToolTip(hit == kHitCheck ? checkBoxToolTip_ : wxString());
      const bool hover = hit == kHitValue;
      if (hover != valueBoxHover_) {
        valueBoxHover_ = hover;
        RefreshRect(rects_.value, true);
      }
      return;
    }
    // Clears the tool tip so that none shows during a drag.
    SetToolTip(wxString());
    // The new place is worked out from the start of the press, not from the last move, so rounding
    // by the snap does not add up. Pressed at 100 with the thumb at 93, a pointer at 120 asks for
    // 113.
    if (pressPart_ == kHitThumb)
      MoveThumbTo(p.x - pressPoint_.x + thumbXAtPress_, true, !pressedWithLeft_, command);
    return;
  }

  if (t == wxEVT_LEFT_UP || t == wxEVT_RIGHT_UP) {
    if (pressPart_ == -1) return;
    const bool left = t == wxEVT_LEFT_UP;
    // Only the button that began the press can end it; releasing the other one leaves the drag and
    // the capture in place.
    if (left == pressedWithLeft_) {
      if (HasCapture()) ReleaseMouse();
      // A last update without the drag flag tells the parent that the movement is over.
      if (pressPart_ == kHitThumb) Notify(!pressedWithLeft_, false, command);
      pressPart_ = -1;
    }
    // The thumb stays ready for a double click only after a left release on it. A right release or
    // one elsewhere clears the flag.
    thumbClicked_ = thumbClicked_ && left && HitTest(p) == kHitThumb;
    return;
  }

  if (t == wxEVT_LEFT_DCLICK) {
    int64_t d = 0;
    // A double click on the thumb returns to the default value. The clamp matters because the
    // range may have changed since SetDefaultText checked the text.
    if (HitTest(p) == kHitThumb && thumbClicked_ && slider_math::ParseInt(defaultText_, &d))
      SetValue(slider_math::Clamp(d, minimum_, maximum_), true, true);
    return;
  }

  if (t == wxEVT_LEAVE_WINDOW && valueBoxHover_) {
    valueBoxHover_ = false;
    RefreshRect(rects_.value, true);
  }
}

// The release will not arrive after the capture is lost, so the press is dropped here; otherwise
// later motion would keep dragging the thumb.
void Slider::OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressPart_ = -1; }

// ---------------------------------------------------------------------------------------------
// Layout

wxSize Slider::GetShaftSize() const { return proposedShown_ ? wxSize(1, 4) : wxSize(1, 2); }

// Collects each measurement that needs a window, font or picture, so that slider_math can work on
// plain numbers. Layout and best size share it and differ only in how the value box is measured.
slider_math::LayoutInput Slider::MeasureLayout(bool forBestSize) const {
  slider_math::LayoutInput in;
  in.clientWidth = GetClientSize().x;
  in.originX = GetClientAreaOrigin().x;
  in.thumbHeight = thumbHeight_;
  if (!label_.empty()) {
    int w = 0, h = 0;
    GetTextExtent(label_, &w, &h);
    in.label = wxSize(w, h);
  }
  // The box is sized for both ends of the range, so it need not be laid out again as the value
  // changes. The lower end can be the longer text: "-100" against "50".
  const wxString maxText = FormatValue(maximum_), minText = FormatValue(minimum_);
  if (valueBox_) {
    const wxSize a = valueBox_->GetTextExtent(maxText), b = valueBox_->GetTextExtent(minText);
    if (forBestSize)
      in.valueBox = maxText.length() > minText.length() ? a : b;
    else
      in.valueBox = wxSize(std::max(a.x, b.x), std::max(a.y, b.y));
  } else {
    int w = 0, h = 0;
    GetTextExtent(maxText + unit_, &w, &h, nullptr, nullptr, &font_);
    in.valueBox = wxSize(w, h);
  }
  // Adds room around the text: an extent of 30 x 12 becomes 34 x 14.
  in.valueBox += wxSize(4, 2);
  in.shaftThickness = GetShaftSize().y;
  in.iconOnly = iconOnly_;
  in.hasLeftIcon = hasLeftIcon_;
  in.hasCheckBox = hasCheckBox_;
  in.hasColourWell = hasColourWell_;
  in.singleRow = singleRow_;
  if (icon_.IsOk()) in.icon = icon_.GetSize();
  if (checkBoxImage_.IsOk()) in.checkBox = checkBoxImage_.GetSize();
  if (checkMarkImage_.IsOk()) in.checkMark = checkMarkImage_.GetSize();
  in.optionsMode = optionsMode_;
  if (!option1Text_.empty()) in.option1Text = GetTextExtent(option1Text_);
  if (!option2Text_.empty()) in.option2Text = GetTextExtent(option2Text_);
  in.endLabelsShown = endLabelsShown_;
  if (endLabelsShown_) in.rightEndText = GetTextExtent(rightEndText_);
  return in;
}

void Slider::LayoutParts() { slider_math::LayoutParts(MeasureLayout(false), &rects_); }

wxSize Slider::DoGetBestSize() const { return slider_math::BestSize(MeasureLayout(true)); }

void Slider::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  // The earlier size is kept in a field because GetSize already gives the new one after the base
  // call. A width or height of -1 was left open by the caller and does not count as a change.
  const wxSize old = lastSize_;
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  lastSize_ = GetSize();
  // The base class can set the size while the window is being created, before there is a value box
  // to place.
  if (!valueBox_) return;
  if ((width >= 0 && width != old.x) || (height >= 0 && height != old.y)) {
    LayoutParts();
    valueBox_->SetRect(rects_.valueBox);
    UpdateThumbPosition();
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

wxColour Slider::ParentBackground() const {
  return BaseButton::GetParentBackgroundColour(const_cast<Slider*>(this));
}

void Slider::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintTo(dc);
}

void Slider::PaintTo(wxDC& dc) {
  UseCrispDrawing(dc);
  const wxSize size = GetClientSize();
  // The window is filled only if a background colour was set for it.
  if (UseBackgroundColour()) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
  }
  // The shaft comes before the thumb, which has to lie on top of it.
  DrawShaft(dc);
  DrawThumb(dc);
  if (endLabelsShown_) {
    DrawEndLabels(dc);
  } else if (!iconOnly_) {
    DrawLabel(dc);
    DrawValueBox(dc);
  }
  // The check box, the colour well and the icon are alternatives, so at most one of them is drawn.
  if (hasCheckBox_) {
    DrawCheckBox(dc);
    if (hasOptions_) DrawOptions(dc);
  } else if (hasColourWell_) {
    DrawWellButton(dc);
    DrawSwatch(dc);
  } else if ((iconOnly_ || hasLeftIcon_) && icon_.IsOk()) {
    dc.DrawBitmap(icon_, rects_.leftPart.x, rects_.leftPart.y, true);
  }
}

void Slider::DrawShaft(wxDC& dc) {
  const bool active = IsActive();
  const wxRect& s = rects_.shaft;
  const wxColour top = active ? wxColour(10, 10, 10) : wxColour(29, 29, 29);
  const wxColour bottom = active ? wxColour(71, 71, 71) : wxColour(53, 53, 53);
  DrawSpan(dc, top, s.x, s.y, s.x + s.width, s.y);
  DrawSpan(dc, bottom, s.x, s.y + 1, s.x + s.width, s.y + 1);
  // An empty range would divide by zero below.
  if (!proposedShown_ || maximum_ == minimum_) return;
  // The difference of two int values may not fit in an int: from -2000000000 to 2000000000 it is
  // 4000000000. Hence 64 bits here and in the products below.
  const int64_t range = int64_t{maximum_} - minimum_;
  // With the shaft at x = 10 and 200 wide and a range of 0 to 100, a proposal from 25 to 75 starts
  // at 60 and is 100 pixels wide.
  const int64_t x0 = s.x + (int64_t{proposedFrom_} - minimum_) * s.width / range;
  const int64_t pw = (int64_t{proposedTo_} - proposedFrom_) * s.width / range;
  const int th = s.height;
  // An empty or reversed range has no hatch to draw.
  if (pw <= 0 || th <= 0 || pw > 1 << 15) return;
  // The hatch is an OR of the pattern over what the shaft left there: black keeps a pixel,
  // magenta sets its red and blue. Computed in an image, since the DC cannot OR on this toolkit.
  const wxColour bg = ParentBackground();
  const wxImage& hatch = KitArt::Image(kitart::sliderHatch);
  if (!hatch.IsOk()) return;
  wxImage img(static_cast<int>(pw), th);
  for (int y = 0; y < th; ++y) {
    // Repeats what was drawn below: the two shaft lines in rows 0 and 1 and the parent's
    // background in the rest. If the shaft's colours change, this follows as long as it uses the
    // same variables.
    const wxColour under = y == 0 ? top : y == 1 ? bottom : bg;
    for (int x = 0; x < pw; ++x) {
      const int hx = x % hatch.GetWidth(), hy = y % hatch.GetHeight();
      // Full red and blue mark a hatch pixel. Over the active top line (10, 10, 10) it gives (255,
      // 10, 255).
      const bool magenta = hatch.GetRed(hx, hy) == 255 && hatch.GetBlue(hx, hy) == 255;
      img.SetRGB(x, y, magenta ? 255 : under.Red(), under.Green(), magenta ? 255 : under.Blue());
    }
  }
  dc.DrawBitmap(wxBitmap(img), static_cast<int>(x0), s.y, false);
}

void Slider::DrawThumb(wxDC& dc) {
  const bool lit = IsActive() && valueDefined_;
  const wxColour c = lit ? wxColour(154, 154, 154) : wxColour(75, 75, 75);
  const wxRect& r = rects_.thumb;
  const int t = thumbHeight_;
  dc.SetPen(wxPen(c));
  dc.SetBrush(wxBrush(c));
  // An upward triangle: with a height of 8 its corners are (0, 7), (7, 0) and (14, 7) from the
  // thumb's origin. Hit testing uses the surrounding rectangle.
  const wxPoint pts[3] = {wxPoint(r.x, r.y + t - 1), wxPoint(r.x + t - 1, r.y),
                          wxPoint(r.x + 2 * t - 2, r.y + t - 1)};
  dc.DrawPolygon(3, pts, 0, 0, wxODDEVEN_RULE);
  DrawSpan(dc, wxColour(29, 29, 29), r.x + t - 1, r.y + 2, r.x + t - 1, r.y + t);
}

void Slider::DrawLabel(wxDC& dc) {
  // With options the label keeps its bright colour even while the slider is inactive.
  dc.SetTextForeground((IsActive() || hasOptions_) ? kTextActive : kTextInactive);
  dc.SetFont(font_);
  dc.DrawText(label_, rects_.label.x, rects_.label.y);
}

void Slider::DrawValueBox(wxDC& dc) {
  const bool active = IsActive();
  dc.SetFont(font_);
  const wxRect& r = rects_.value;
  // The frame appears under the pointer or during editing. Black above and left with grey below
  // and right makes the field look sunken.
  if (active && (valueBoxHover_ || (HasFocus() && editing_))) {
    DrawSpan(dc, *wxBLACK, r.x, r.y, r.x + r.width - 1, r.y);
    DrawSpan(dc, *wxBLACK, r.x, r.y, r.x, r.y + r.height - 1);
    const wxColour shade(80, 80, 80);
    DrawSpan(dc, shade, r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height - 1);
    DrawSpan(dc, shade, r.x + r.width - 1, r.y, r.x + r.width - 1, r.y + r.height);
  }
  if (!valueBox_) return;
  const wxRect& b = rects_.valueBox;
  if (b.width <= 0 || b.height <= 0) return;
  // Keeps long text inside the box. The clip must be removed afterwards, or the parts drawn next
  // would be cut to the same area.
  dc.SetClippingRegion(b);
  valueBox_->SetBackgroundColour(ParentBackground());
  valueBox_->SetTextColour(active ? kTextActive : kTextInactive);
  valueBox_->Draw(dc, active);
  dc.DestroyClippingRegion();
}

void Slider::DrawEndLabels(wxDC& dc) {
  dc.SetTextForeground(IsActive() ? kTextActive : kTextInactive);
  dc.SetFont(font_);
  dc.DrawText(leftEndText_, rects_.label.x, rects_.label.y);
  dc.DrawText(rightEndText_, rects_.rightText.x, rects_.rightText.y);
}

void Slider::DrawCheckBox(wxDC& dc) {
  const wxRect& lp = rects_.leftPart;
  const wxRect& cb = rects_.checkBox;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ParentBackground()));
  // Clears the strips above the box and to its right, where the check mark may reach beyond the
  // box picture. The box covers its own area without a mask, and the mark is laid over it with
  // one.
  dc.DrawRectangle(lp.x, lp.y, cb.width, cb.y - lp.y);
  dc.DrawRectangle(lp.x + cb.width, cb.y, lp.width - cb.width, cb.height);
  dc.DrawBitmap(checkBoxImage_, cb.x, cb.y, false);
  if (checked_) dc.DrawBitmap(checkMarkImage_, rects_.checkMark.x, rects_.checkMark.y, true);
}

void Slider::DrawOptions(wxDC& dc) {
  const bool active = IsActive();
  const wxBitmap& sel = KitArt::Bitmap(OptionPicture(true, active));
  const wxBitmap& unsel = KitArt::Bitmap(OptionPicture(false, active));
  // A selection other than 0 or 1, which SetValue can store, shows both options as unselected.
  dc.DrawBitmap(selectedOption_ == 0 ? sel : unsel, rects_.option1.x, rects_.option1.y, true);
  dc.DrawBitmap(selectedOption_ == 1 ? sel : unsel, rects_.option2.x, rects_.option2.y, true);
  dc.SetFont(font_);
  dc.SetTextForeground(active ? kTextActive : kTextInactive);
  dc.DrawText(option1Text_, rects_.option1.x + 14, rects_.option1.y - 1);
  dc.DrawText(option2Text_, rects_.option2.x + 14, rects_.option2.y - 1);
}

void Slider::DrawWellButton(wxDC& dc) {
  const wxRect& r = rects_.wellButton;
  const int x = r.x, y = r.y, w = r.width, h = r.height;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ParentBackground()));
  dc.DrawRectangle(r);
  // A rectangle with two pixels cut off each corner. The same points clip the gradient and then
  // draw the outline, so the two keep the same shape.
  const wxPoint oct[8] = {{x + 2, y},         {x + w - 3, y},     {x + w - 1, y + 2},
                          {x + w - 1, y + h - 3}, {x + w - 3, y + h - 1}, {x + 2, y + h - 1},
                          {x, y + h - 3},     {x, y + 2}};
  dc.SetDeviceClippingRegion(wxRegion(8, oct));
  dc.GradientFillLinear(wxRect(x + 1, y + 1, w - 1, h - 1), wxColour(80, 80, 80),
                        wxColour(50, 50, 50), wxDOWN);
  // The clip has to go before the outline is drawn, because a polygon's region can leave out
  // pixels on its own border.
  dc.DestroyClippingRegion();
  dc.SetPen(wxPen(wxColour(30, 30, 30)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawPolygon(8, oct);
}

void Slider::DrawSwatch(wxDC& dc) {
  dc.SetPen(wxPen(wxColour(30, 30, 30)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(rects_.swatch);
  dc.SetPen(wxPen(wxColour(130, 130, 130)));
  dc.SetBrush(wxBrush(wellColour_));
  dc.DrawRectangle(rects_.swatch.Deflate(1));
}
