/*
 * Builds the control-point section of a filter's panel and keeps its list box in step with the
 * control points in an overlay list. The constructor creates the widgets, then seeds their values
 * from the parameter store and binds them to it; the build context is needed only during that
 * time. Afterwards the overlay list drives the area: its events reach Update, which either
 * rebuilds the rows or copies the selection into them. Picks in the list box travel the other way
 * through OnListSelection, and changingObject keeps the two directions from feeding each other.
 * Walks over the overlay list run under its lock.
 */
#include "ControlPointArea.h"

#include <wx/bookctrl.h>
#include <wx/sizer.h>

#include "BigIconicButton.h"
#include "ControlPointArt.h"
#include "ControlPointOverlay.h"
#include "DynamicParametersCommon.h"
#include "ListBox.h"
#include "Localizer/Localizer.h"
#include "Slider.h"
#include "TextualButton.h"
#include "Twirler.h"

namespace {

const wxColour kTextGrey(157, 157, 157);
const wxColour kListBackground(51, 51, 51);

wxString Tr(const char* key) { return Localizer::TranslateString(key); }

wxPanel* NewPanel(wxWindow* parent) {
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
}

}  // namespace

// The order matters: LoadTexts fills emptyText before CreateControls puts it in the list box, and
// CreateControls names the buttons before their parameter names are derived from those names
// below. With no builder the controls still exist, but none is tied to a stored parameter.
VUROzizFilterControlPointArea::VUROzizFilterControlPointArea(wxWindow* parent, wxWindowID id,
                                                             const XMLUIBuildContext* context,
                                                             const wxPoint& position, const wxSize& size, long style,
                                                             const wxString& name, DynamicParametersCommon*,
                                                             PreviewChildObjectList** lists, size_t index)
    : wxPanel(parent, id, position, size, style, name), buildContext(context), overlayLists(lists), listIndex(index) {
  // Both the array and its entry may be null; the area then has no overlay list to listen to.
  if (overlayLists && overlayLists[listIndex]) overlayLists[listIndex]->AddListener(this);
  LoadTexts();
  CreateControls();
  if (!buildContext || !buildContext->builder) return;
  VUROzizXMLBuilder* builder = buildContext->builder;
  DynamicParametersCommon* store = builder->GetParameters();
  const wxString baseName = FullName("SliderBaseEffect");
  long stored = 0;
  if (store && store->GetInt(baseName, &stored)) baseEffectSlider->SetValue(int(stored), true, true);
  if (store) store->Bind(baseName, baseEffectSlider, false);
  for (BigIconicButton* button : {addFullButton, addFullSmallButton, addNoneButton, addNoneSmallButton}) {
    builder->ConnectControl(GetParent(), button->GetId(), wxEVT_COMMAND_BUTTON_CLICKED);
    // The short name set in CreateControls becomes the parameter name, so renaming a button also
    // changes the key its toggle state is stored under.
    const wxString full = FullName(button->GetName());
    builder->SetParameterName(button->GetId(), full);
    BindAddButton(button, full);
  }
  builder->ConnectControl(GetParent(), baseEffectSlider->GetId(), wxEVT_COMMAND_SLIDER_UPDATED);
  builder->SetParameterName(baseEffectSlider->GetId(), baseName);
  // The context belongs to the caller and is not kept past construction. From here on FullName
  // returns short names unchanged and BindAddButton does nothing, so both must be used before this
  // point.
  buildContext = nullptr;
}

VUROzizFilterControlPointArea::~VUROzizFilterControlPointArea() = default;

// Returns a captureless callback that the builder can call for each area. A negative filterIndex
// means no overlay list: the array is dropped and the index becomes 0, since casting -1 to size_t
// would give a huge index.
VUROzizXMLBuilder::ControlPointAreaFactory VUROzizFilterControlPointArea::Factory() {
  return [](wxWindow* panel, const XMLUIBuildContext& context, DynamicParametersCommon* parameters,
            PreviewChildObjectList** lists, long filterIndex) -> wxWindow* {
    if (filterIndex < 0) lists = nullptr;
    return new VUROzizFilterControlPointArea(panel, wxID_ANY, &context, wxDefaultPosition, wxDefaultSize,
                                             wxTAB_TRAVERSAL, "ControlPointArea", parameters, lists,
                                             filterIndex < 0 ? 0 : size_t(filterIndex));
  };
}

// Qualifies a short name through the builder; without a builder the short name itself is the
// result.
wxString VUROzizFilterControlPointArea::FullName(const wxString& shortName) const {
  return buildContext && buildContext->builder ? buildContext->builder->GetFullParameterName(shortName) : shortName;
}

void VUROzizFilterControlPointArea::LoadTexts() {
  emptyText = Tr("@VUROziz.Toolbar.ControlPointsCtrl.Info.Label");
  // The label carries a count placeholder; it is filled with 0 once here because this text is
  // shown only when there are no points.
  emptyText.Replace("%d", "0", true);
  itemTemplate = Tr("@VUROziz.Toolbar.ControlPointsCtrl.Info.Item");
}

// Builds the widget tree: a Twirler holding an expanded panel and a collapsed one. Store and
// builder are both optional, so each use of them is guarded and defaults apply without them.
void VUROzizFilterControlPointArea::CreateControls() {
  VUROzizXMLBuilder* builder = buildContext ? buildContext->builder : nullptr;
  DynamicParametersCommon* store = builder ? builder->GetParameters() : nullptr;

  auto* areaSizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(areaSizer);
  section = new Twirler(this, VUROzizXMLBuilder::NewControlId(), 22, 22);
  wxPanel* content = NewPanel(section);
  wxPanel* collapsed = NewPanel(section);
  auto* contentSizer = new wxBoxSizer(wxVERTICAL);
  content->SetSizer(contentSizer);
  auto* collapsedSizer = new wxBoxSizer(wxVERTICAL);
  collapsed->SetSizer(collapsedSizer);

  const wxString fullTip = Tr("@VUROziz.Toolbar.ControlPointsCtrl.AddFullOpacityUPointButton.Tooltip");
  const wxString noneTip = Tr("@VUROziz.Toolbar.ControlPointsCtrl.AddNoOpacityUPointButton.Tooltip");
  // Each add button exists twice because a window has one parent: the large one sits in the
  // expanded panel, the small one in the collapsed panel.
  addFullButton = new BigIconicButton(content, VUROzizXMLBuilder::NewControlId(), cpart::addFull, nullptr, fullTip, false);
  addFullSmallButton =
      new BigIconicButton(collapsed, VUROzizXMLBuilder::NewControlId(), cpart::addFullSmall, nullptr, fullTip, true);
  addNoneButton = new BigIconicButton(content, VUROzizXMLBuilder::NewControlId(), cpart::addNone, nullptr, noneTip, false);
  addNoneSmallButton =
      new BigIconicButton(collapsed, VUROzizXMLBuilder::NewControlId(), cpart::addNoneSmall, nullptr, noneTip, true);
  // The full and none buttons of one size share a command string, so only the name tells them
  // apart.
  const struct {
    BigIconicButton* button;
    const char* name;
    const char* command;
  } adds[] = {{addFullButton, "BtnAddSelectionCP100", "controlpoint"},
              {addFullSmallButton, "BtnAddSelectionCP100Small", "controlpointSmall"},
              {addNoneButton, "BtnAddSelectionCP0", "controlpoint"},
              {addNoneSmallButton, "BtnAddSelectionCP0Small", "controlpointSmall"}};
  for (const auto& a : adds) {
    a.button->SetName(a.name);
    a.button->SetClickWhenToggled(true);
    a.button->SetCommandString(a.command);
  }
  auto* addRow = new wxBoxSizer(wxHORIZONTAL);
  addRow->Add(addNoneButton, 0, wxLEFT, 24);
  addRow->AddStretchSpacer();
  addRow->Add(addFullButton, 0, wxRIGHT, 22);
  auto* smallRow = new wxBoxSizer(wxHORIZONTAL);
  smallRow->Add(addNoneSmallButton, 0, wxLEFT, 24);
  smallRow->AddStretchSpacer();
  smallRow->Add(addFullSmallButton, 0, wxRIGHT, 22);

  baseEffectLabel = new wxStaticText(content, wxID_ANY, Tr("@VUROziz.Toolbar.ControlPointsCtrl.EffectSlider.Label"),
                                     wxDefaultPosition, wxDefaultSize, 0, "staticText");
  baseEffectLabel->SetForegroundColour(kTextGrey);
  wxFont labelFont = GetFont();
  // A width of 0 lets the font choose its own width for the 13-pixel height.
  labelFont.SetPixelSize(wxSize(0, 13));
  baseEffectLabel->SetFont(labelFont);

  const wxString baseName = FullName("SliderBaseEffect");
  long base = 100;
  // A missing value is written back as 100, so the store and the slider agree from the start. base
  // is set again because a failed read may have changed it.
  if (!store || !store->GetInt(baseName, &base)) {
    base = 100;
    if (store) store->SetInt(baseName, 100, false);
  }
  baseEffectSlider = new Slider(content, VUROzizXMLBuilder::NewControlId(), 0, int(base), 100, wxDefaultPosition,
                                wxDefaultSize, "no effect", "%", 0, false, 7, 1);
  baseEffectSlider->Enable(true);
  baseEffectSlider->SetName("SliderBaseEffect");
  baseEffectSlider->SetRangeDescriptions(true, Tr("@VUROziz.Toolbar.ControlPointsCtrl.Slider.LabelLeft"),
                                         Tr("@VUROziz.Toolbar.ControlPointsCtrl.Slider.LabelRight"));
  if (store) store->Bind(baseName, baseEffectSlider, false);

  wxPanel* listPanel = NewPanel(content);
  auto* listSizer = new wxBoxSizer(wxVERTICAL);
  listPanel->SetSizer(listSizer);
  // The list starts with the single zero-count row and disabled, the same state RebuildList
  // restores when the last point goes.
  wxArrayString items;
  items.Add(emptyText);
  pointList = new ListBox(listPanel, VUROzizXMLBuilder::NewControlId(), wxDefaultPosition, wxSize(120, 200), items,
                          wxBORDER_NONE | wxLB_EXTENDED, wxDefaultValidator, "listBox");
  pointList->SetName("ControlPointsListBox");
  pointList->SetForegroundColour(kTextGrey);
  pointList->SetBackgroundColour(kListBackground);
  pointList->Enable(false);
  // List-box events propagate up through the nested panels to this one, so they are caught here by
  // id instead of being connected through the builder like the buttons.
  Bind(wxEVT_LISTBOX, &VUROzizFilterControlPointArea::OnListSelection, this, pointList->GetId());

  clearButton = new TextualButton(listPanel, VUROzizXMLBuilder::NewControlId(),
                                  Tr("@VUROziz.Toolbar.ControlPointsCtrl.ResetButton.Label"),
                                  Tr("@VUROziz.Toolbar.ControlPointsCtrl.ResetButton.Tooltip"), 0, "TxtBtn");
  deleteButton = new TextualButton(listPanel, VUROzizXMLBuilder::NewControlId(),
                                   Tr("@VUROziz.Toolbar.ControlPointsCtrl.DeleteButton.Label"),
                                   Tr("@VUROziz.Toolbar.ControlPointsCtrl.DeleteButton.Tooltip"), 0, "TxtBtn");
  for (TextualButton* b : {clearButton, deleteButton}) {
    // One string serves as window name, command and short parameter name.
    const wxString name = b == clearButton ? "BtnClearControlPoints" : "BtnDeleteControlPoint";
    b->SetName(name);
    b->SetCommandString(name);
    if (builder) {
      builder->ConnectControl(GetParent(), b->GetId(), wxEVT_COMMAND_BUTTON_CLICKED);
      builder->SetParameterName(b->GetId(), FullName(name));
    }
  }
  clearButton->Enable(false);
  deleteButton->Enable(false);

  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  listRow->AddSpacer(24);
  listRow->Add(pointList, 1, wxEXPAND);
  listRow->AddSpacer(22);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  buttonRow->AddSpacer(24);
  buttonRow->Add(clearButton, 0);
  buttonRow->AddStretchSpacer();
  buttonRow->Add(deleteButton, 0);  // the stretching spacer keeps it at the right
  buttonRow->AddSpacer(22);
  listSizer->Add(listRow, 1, wxEXPAND);
  listSizer->AddSpacer(4);
  listSizer->Add(buttonRow, 0, wxEXPAND);
  listSizer->AddSpacer(4);

  // The only item here with a proportion, so it takes whatever spare height the panel has.
  contentSizer->Add(addRow, 1, wxEXPAND);
  contentSizer->AddSpacer(8);
  contentSizer->AddSpacer(4);
  contentSizer->Add(baseEffectLabel, 0, wxEXPAND | wxLEFT, 24);
  contentSizer->Add(baseEffectSlider, 0, wxEXPAND | wxLEFT | wxRIGHT, 19);
  contentSizer->AddSpacer(8);
  contentSizer->Add(listPanel, 0, wxEXPAND);
  contentSizer->AddSpacer(4);
  collapsedSizer->Add(smallRow, 1, wxEXPAND);
  collapsedSizer->AddSpacer(8);

  // Stays closed when the store is absent or has no saved state.
  bool open = false;
  if (store) store->GetBool(FullName("controlPointTab.open"), &open);
  if (builder) {
    builder->SetParameterName(section->GetId(), FullName("controlPointTab"));
    builder->ConnectControl(GetParent(), section->GetId(), wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED);
  }
  section->SetContent(Tr("@VUROziz.Toolbar.ControlPointsCtrl.Title.Label"), content, collapsed, false, open, true);
  areaSizer->Add(section, 0, wxEXPAND);
}

// Gives the button its stored toggle state, or stores false when there is none, so the parameter
// exists before it is bound. Needs buildContext, hence only works during construction.
void VUROzizFilterControlPointArea::BindAddButton(BigIconicButton* button, const wxString& fullName) {
  DynamicParametersCommon* store = buildContext && buildContext->builder ? buildContext->builder->GetParameters() : nullptr;
  if (!store) return;
  bool on = false;
  if (store->GetBool(fullName, &on))
    button->SetToggled(on);
  else
    store->SetBool(fullName, false, false);
  store->Bind(fullName, button, false);
}

// Receives overlay-list events. Those about changingObject are dropped, because they echo a
// selection that OnListSelection is just applying. The list argument is unused; the helpers fetch
// it through List().
void VUROzizFilterControlPointArea::Update(PreviewChildObjectList*, PreviewChildEvent* event,
                                           PreviewChildObject* object, wxRect) {
  if (!event || object == changingObject) return;
  // Holds back repainting while rows change one by one; every path from here must reach Thaw.
  pointList->Freeze();
  switch (event->GetCode()) {
    // Adding or removing a point renumbers the rows and a value change alters the opacity text, so
    // all three rebuild every row.
    case kChildAdded:
    case kChildRemoved:
    case kChildValue:
      RebuildList();
      break;
    case kChildSelected:
    case kChildDeselected:
      ShowOverlaySelection();
      break;
    default:
      break;
  }
  pointList->Thaw();
}

// Recreates the rows from the overlay list, one per object in list order, and restores the
// selection from the objects, since Clear discards it.
void VUROzizFilterControlPointArea::RebuildList() {
  PreviewChildObjectList* list = List();
  if (!list) return;
  // A lock this thread already holds is refused, not taken twice; it is then not released here.
  const bool locked = list->Lock();
  const size_t n = list->GetCount();
  pointList->Clear();
  if (n < 1) {
    pointList->Append(emptyText);
    pointList->Enable(false);
  } else {
    int k = 1;
    for (PreviewChildObject* object : *list) {
      auto* point = dynamic_cast<PreviewChildGenericControlPoint*>(object);
      // An object of another type still gets a row, with opacity -1, so that row positions keep
      // matching list positions.
      const double opacity = point ? point->GetValue("opacity") : -1.0;
      wxString text = itemTemplate;
      // Fills the template by plain replacement, with %% last as in printf. A template "Point %d:
      // %0.f%%" with k = 2 and opacity 75 becomes "Point 2: 75%". Numbers start at 1 while rows
      // start at 0.
      text.Replace("%d", wxString::Format("%d", k), true);
      text.Replace("%0.f", wxString::Format("%0.f", opacity), true);
      text.Replace("%%", "%", true);
      const int row = pointList->Append(text);
      if (object->IsSelected()) pointList->SetSelection(row);
      ++k;
    }
    pointList->Enable(true);
  }
  // The base effect does not depend on any point, so its slider stays usable with an empty list.
  baseEffectSlider->Enable(true);
  if (locked) list->Unlock();
  clearButton->Enable(n > 0);
  UpdateDeleteButton();
  Layout();
  Refresh();
}

// Copies the objects' selection into the existing rows without touching their text, pairing row i
// with the i-th object. This relies on RebuildList having made one row per object.
void VUROzizFilterControlPointArea::ShowOverlaySelection() {
  PreviewChildObjectList* list = List();
  if (!list) return;
  const bool locked = list->Lock();
  int i = 0;
  for (PreviewChildObject* object : *list) {
    // The overlay list may hold more objects than there are rows yet; the surplus has no row to
    // mark.
    if (i >= pointList->GetCount()) break;
    if (object->IsSelected())
      pointList->SetSelection(i);
    else
      pointList->Deselect(i);
    ++i;
  }
  if (locked) list->Unlock();
  UpdateDeleteButton();
  Layout();
  Refresh();
}

// Carries the list box's selection over to the control points, the reverse of
// ShowOverlaySelection.
void VUROzizFilterControlPointArea::OnListSelection(wxCommandEvent&) {
  PreviewChildObjectList* list = List();
  if (!list) return;
  const bool locked = list->Lock();
  // Walks a copy of the pointers, so a change to the list's order or content during SetSelected
  // cannot invalidate the iteration.
  for (PreviewChildObject* object : std::vector<PreviewChildObject*>(list->begin(), list->end())) {
    auto* point = dynamic_cast<PreviewChildGenericControlPoint*>(object);
    if (!point) continue;
    // Must be set before SetSelected. Suppose the user moves the selection from row 0 to row 1:
    // deselecting object 0 could trigger ShowOverlaySelection, which would clear row 1 because
    // object 1 is not selected yet, and the pick would be lost.
    changingObject = object;
    // The row is looked up by the point's own index, not by loop position, so that index has to
    // follow the row order.
    object->SetSelected(pointList->IsSelected(point->GetIndex()));
  }
  changingObject = nullptr;
  if (locked) list->Unlock();
  UpdateDeleteButton();
}

// Delete is available only while at least one row is selected; call this after every change to the
// rows or their selection.
void VUROzizFilterControlPointArea::UpdateDeleteButton() {
  wxArrayInt selected;
  deleteButton->Enable(pointList->GetSelections(selected) > 0);
}
