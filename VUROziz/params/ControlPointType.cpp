/*
 * Builds the slider descriptions of control-point types and finds them again by position or name.
 * The four public adders differ only in what they pass to MakeSlider, which localises the texts;
 * Add then hands the finished slider to the type and indexes it. Two objects are shared
 * program-wide: the "size" slider, which answers lookups in every type, and the "selection" type,
 * built on demand and freed by an explicit call.
 */
#include "ControlPointType.h"

#include <wx/image.h>

#include "Localizer/Localizer.h"

namespace {

// The built-in "size" slider lives as long as the program; its range follows SetMaximumSize.
ControlPointSlider& SizeSlider() {
  // Initialised once, on the first call. Callers receive this very object, so a later
  // SetMaximumSize also shows through pointers handed out earlier.
  static ControlPointSlider slider = [] {
    ControlPointSlider s;
    s.name = "size";
    s.minValue = 0.0;
    s.maxValue = 1.0;
    s.minProposed = 0.0;
    s.maxProposed = 1.0;
    s.hasProposedRange = false;
    s.integerValues = true;
    s.increment = 0.0;
    return s;
  }();
  return slider;
}

// Owned here; null while the type is not built.
ControlPointType* gSelectionType = nullptr;

// Translation happens when a slider is added, so a later change of language leaves the stored
// texts as they are.
wxString Localised(const wxString& text) { return text.StartsWith("@") ? Localizer::TranslateString(text) : text; }

std::unique_ptr<ControlPointSlider> MakeSlider(const wxString& name, const wxString& labelText, const wxBitmap& image,
                                               const wxString& tooltip, const wxString& unit,
                                               const wxString& minDescription, double min, double max,
                                               double minProposed, double maxProposed, bool hasProposed,
                                               double increment, const wxString& maxDescription,
                                               bool integerValues) {
  std::unique_ptr<ControlPointSlider> s(new ControlPointSlider);
  // Kept as given, even with a leading "@", because GetSliderByName matches this exact text.
  s->name = name;
  s->labelText = Localised(labelText);
  s->labelImage = image;
  s->tooltip = Localised(tooltip);
  s->unit = Localised(unit);
  s->minDescription = Localised(minDescription);
  s->maxDescription = Localised(maxDescription);
  s->minValue = min;
  s->maxValue = max;
  s->minProposed = minProposed;
  s->maxProposed = maxProposed;
  s->hasProposedRange = hasProposed;
  s->increment = increment;
  s->integerValues = integerValues;
  return s;
}

// The opacity icon: a 7 x 7 disc shading from dark to light, on a transparent ground.
wxBitmap OpacityIcon() {
  // '#' is grey 64, '+' 160, 'o' 230 and '.' transparent. Row 0, "..###..", thus has dark pixels
  // in columns 2 to 4 only.
  static const char* const kRows[7] = {
      "..###..",
      ".#++++.",
      "#++oo++",
      "#+oooo#",
      "#+ooo##",
      ".#o###.",
      "..###..",
  };
  wxImage image(7, 7);
  // A new wxImage has no alpha channel; SetAlpha below needs one.
  image.InitAlpha();
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      unsigned char grey = 0, alpha = 255;
      switch (kRows[y][x]) {
        case '#': grey = 64; break;
        case '+': grey = 160; break;
        case 'o': grey = 230; break;
        default: alpha = 0; break;
      }
      image.SetRGB(x, y, grey, grey, grey);
      image.SetAlpha(x, y, alpha);
    }
  }
  return wxBitmap(image);
}

}  // namespace

ControlPointType::ControlPointType(const wxString& name, const wxString& tooltip) : name_(name), tooltip_(tooltip) {}

// The list owns its sliders, so pointers from GetSlider end with the type. The "size" slider is
// not in the list and stays valid.
ControlPointType::~ControlPointType() = default;

// The position is read before the push, so the third slider gets 2, and the name is read before
// the move empties the pointer. The list holds pointers, so a slider keeps its address as the list
// grows.
void ControlPointType::Add(std::unique_ptr<ControlPointSlider> slider) {
  nameIndex_[slider->name] = static_cast<int32_t>(sliders_.size());
  sliders_.push_back(std::move(slider));
}

// min and max are passed twice, so the proposed range equals the full one while its flag stays
// false.
void ControlPointType::AddTextSlider(const wxString& name, const wxString& labelText, const wxString& tooltip,
                                     const wxString& unit, const wxString& minDescription, double min, double max,
                                     double increment, const wxString& maxDescription, bool integerValues) {
  Add(MakeSlider(name, labelText, wxNullBitmap, tooltip, unit, minDescription, min, max, min, max, false, increment,
                 maxDescription, integerValues));
}

// The label text is left empty; the image takes its place.
void ControlPointType::AddImageSlider(const wxString& name, const wxBitmap& image, const wxString& tooltip,
                                      const wxString& unit, const wxString& minDescription, double min, double max,
                                      double increment, const wxString& maxDescription, bool integerValues) {
  Add(MakeSlider(name, wxString(), image, tooltip, unit, minDescription, min, max, min, max, false, increment,
                 maxDescription, integerValues));
}

// The proposed range is stored as given, without a check that it lies within min and max.
void ControlPointType::AddTextSliderWithProposedRange(const wxString& name, const wxString& labelText,
                                                      const wxString& tooltip, const wxString& unit,
                                                      const wxString& minDescription, double min, double max,
                                                      double minProposed, double maxProposed, double increment,
                                                      const wxString& maxDescription, bool integerValues) {
  Add(MakeSlider(name, labelText, wxNullBitmap, tooltip, unit, minDescription, min, max, minProposed, maxProposed,
                 true, increment, maxDescription, integerValues));
}

void ControlPointType::AddImageSliderWithProposedRange(const wxString& name, const wxBitmap& image,
                                                       const wxString& tooltip, const wxString& unit,
                                                       const wxString& minDescription, double min, double max,
                                                       double minProposed, double maxProposed, double increment,
                                                       const wxString& maxDescription, bool integerValues) {
  Add(MakeSlider(name, wxString(), image, tooltip, unit, minDescription, min, max, minProposed, maxProposed, true,
                 increment, maxDescription, integerValues));
}

void ControlPointType::BeginAdvancedSliders() { firstAdvanced_ = static_cast<int64_t>(nameIndex_.size()); }

// With one slider added, 0 finds it, 1 and -2 give null, and -1 gives the shared slider. The type
// keeps ownership of what it returns.
ControlPointSlider* ControlPointType::GetSlider(int32_t i) const {
  if (i == -1) return &SizeSlider();
  if (i < 0 || uint64_t(i) >= sliders_.size()) return nullptr;
  return sliders_[size_t(i)].get();
}

// "size" is tested before the index, which is why a type's own slider of that name can be reached
// by position only.
ControlPointSlider* ControlPointType::GetSliderByName(const wxString& name) const {
  if (name == "size") return &SizeSlider();
  auto found = nameIndex_.find(name);
  return found == nameIndex_.end() ? nullptr : GetSlider(found->second);
}

// The tooltip is localised and the icon bitmap made on the first call, so the toolkit must be
// running by then. Callers must not delete the result.
ControlPointType* ControlPointType::GetSelectionType() {
  if (!gSelectionType) {
    gSelectionType = new ControlPointType("selection", "");
    gSelectionType->AddImageSlider("opacity", OpacityIcon(), "@VUROziz.SelectionCP.Opacity.Tooltip", "%", "", 0.0,
                                   100.0, 0.0, "", true);
  }
  return gSelectionType;
}

// Pointers to the type or its slider are invalid afterwards. Resetting to null makes a second call
// harmless and lets GetSelectionType build the type anew.
void ControlPointType::DeleteSelectionType() {
  delete gSelectionType;
  gSelectionType = nullptr;
}

// Both upper ends move together because this slider has no proposed range of its own. A limit of
// 500 gives 0 to 500 in every type at once.
void ControlPointType::SetMaximumSize(double limit) {
  SizeSlider().maxValue = limit;
  SizeSlider().maxProposed = limit;
}
