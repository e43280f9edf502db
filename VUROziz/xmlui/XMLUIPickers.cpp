// Colour pickers, eyedroppers and histograms: the elements that tie the panel to colours and
// positions taken from the preview and to the histogram a filter publishes.
#include <mutex>

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/xml/xml.h>

#include "ColourButton.h"
#include "DynamicParametersHostIPM.h"
#include "HistogramDisplay.h"
#include "IconicButton.h"
#include "KitFont.h"
#include "ListBox.h"
#include "TextCtrl.h"
#include "XMLUIElements.h"

namespace {

// Gives the pipette beside a colour its own name, used for both the window and its parameter
// entry: "btnColour" becomes "btnColour.eyedropper", so it never collides with the colour itself.
wxString PipetteName(const wxString& name) { return name + ".eyedropper"; }

// A vertical sizer: 10 x 10 above, the content, 2 x 2 below; aligned right, growing downwards.
XMLUIItem* PickerItem(wxSizer* content, wxWindow* window) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(10, 10);
  if (content) column->Add(content, 0, 0, 0);
  if (window) column->Add(window, 0, 0, 0);
  column->Add(2, 2);
  auto* item = new XMLUIItem;
  item->sizer = column;
  // Right alignment makes a "row" of several items put a stretching spacer before this one; a row
  // holding nothing else clears the flag. The vertical growth lets the surrounding layout give the
  // column the spare height.
  item->alignment = wxALIGN_RIGHT;
  item->growth = wxVERTICAL;
  return item;
}

}  // namespace

// Builds the colour swatch and, when asked for, a pipette next to it. Each button gets its own
// control id and its own parameter name, because an id leads to a single name.
XMLUIItem* VUROzizXMLControlColorpicker::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  const wxColour grey(127, 127, 127);
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* swatch = new ColourButton(context.parent, id, grey, wxDefaultPosition, wxSize(20, 10));
  const wxString name = xmlui::Attribute(node, "name", "btnColour");
  swatch->SetName(name);
  swatch->SetCommandString("colorpicker");
  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  DynamicParametersCommon* store = GetParameters(context);
  if (store) {
    wxColour stored;
    // A stored colour is shown on the swatch. Without one the swatch's initial grey is written to
    // the store, so that button and parameter agree before they are bound.
    if (store->GetColour(full, &stored)) swatch->SetValue(full, 7, &stored);
    else store->SetColour(full, grey, false);
    store->Bind(full, swatch, false);
  }
  ConnectControl(context, id, wxEVT_COMMAND_BUTTON_CLICKED);
  // Only the exact text "true" adds the pipette; a missing attribute or any other spelling yields
  // the swatch alone.
  if (xmlui::Attribute(node, "eyedropper") != "true") return PickerItem(nullptr, swatch);

  const int pipetteId = VUROzizXMLBuilder::NewControlId();
  wxString tooltip = Translate(xmlui::Attribute(node, "tooltip"));
  if (tooltip.empty()) tooltip = Translate("@VUROziz.Colorpicker.Eyedropper.Tooltip");
  // The darker picture serves twice here, as second and fourth; the separate eyedropper element
  // passes the lighter one as its fourth.
  auto* pipette = new IconicButton(context.parent, pipetteId, xmlui::PipettePicture(0), xmlui::PipettePicture(1),
                                   xmlui::PipettePicture(2), xmlui::PipettePicture(1), tooltip);
  pipette->SetName(PipetteName(name));
  pipette->SetCommandString("eyedropper.viewColor");
  pipette->SetClickWhenToggled(true);
  const wxString pipetteFull = GetFullParameterName(context, PipetteName(name));
  SetParameterName(context, pipetteId, pipetteFull);
  if (store) store->Bind(pipetteFull, pipette, false);
  ConnectControl(context, pipetteId, wxEVT_COMMAND_BUTTON_CLICKED);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Equal proportions give swatch and pipette the same width, and wxEXPAND the same height, with 3
  // pixels between them.
  row->Add(swatch, 1, wxEXPAND, 0);
  row->Add(3, 3);
  row->Add(pipette, 1, wxEXPAND, 0);
  return PickerItem(row, nullptr);
}

XMLUIItem* VUROzizXMLControlEyedropper::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  wxXmlNode* textitem = nullptr;
  // The search ends at the first "textitem"; later ones are ignored.
  for (wxXmlNode* c = node->GetChildren(); c && !textitem; c = c->GetNext())
    if (xmlui::IsElementNode(c) && c->GetName() == "textitem") textitem = c;
  const wxString mode = xmlui::Attribute(node, "mode");
  const wxString tooltip = Translate(xmlui::Attribute(textitem, "tooltip"));
  const wxString name = xmlui::Attribute(textitem, "name");
  const bool position = mode == "viewCoordinates";
  // The mode is checked before any window is created, so a refused element leaves no stray button
  // in the parent.
  if (!position && mode != "viewColor") {
    ReportProblem(context, "<eyedropper> mode \"" + mode + "\" is neither \"viewCoordinates\" nor \"viewColor\"");
    return nullptr;
  }
  const int id = VUROzizXMLBuilder::NewControlId();
  IconicButton* button =
      position ? new IconicButton(context.parent, id, xmlui::PositionPicture(0), xmlui::PositionPicture(1),
                                  xmlui::PositionPicture(2), xmlui::PositionPicture(2), tooltip)
               : new IconicButton(context.parent, id, xmlui::PipettePicture(0), xmlui::PipettePicture(1),
                                  xmlui::PipettePicture(2), xmlui::PipettePicture(2), tooltip);
  button->SetName(PipetteName(name));
  // Only the two accepted modes get this far, so the command is "eyedropper.viewCoordinates" or
  // "eyedropper.viewColor"; the second is also the command of the colour picker's pipette.
  button->SetCommandString("eyedropper." + mode);
  button->SetClickWhenToggled(true);
  SetParameterName(context, id, GetFullParameterName(context, PipetteName(name)));
  // The button listens to the plain name, while its id is registered under the name with
  // ".eyedropper" added. Keep the two apart when changing either.
  if (DynamicParametersCommon* store = GetParameters(context)) store->Bind(GetFullParameterName(context, name), button, false);
  ConnectControl(context, id, wxEVT_COMMAND_BUTTON_CLICKED);
  return PickerItem(nullptr, button);
}

// Creates the view and binds it to six parameters: four read-out strings, "AdvancedHistogram" and
// the histogram named by the element. The first five are siblings of the last, sharing its prefix.
XMLUIItem* VUROzizXMLControlHistogram::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  const wxString name = xmlui::Attribute(node, "name");
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* view = new HistogramDisplay(context.parent, id, wxDefaultPosition, wxSize(128, 120), 0, 0, 0, 0, 0);
  view->SetName(name);
  view->SetBackgroundColour(wxColour(41, 41, 41));
  view->UpdateClipping();
  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  // Searches from the end for the last dot. "a.b.Hist" has it at 3, giving the prefix "a.b."; a
  // name without a dot, or with its only dot in front, gives just ".".
  const int dot = full.Find('.', true);
  const wxString prefix = (dot == wxNOT_FOUND || dot == 0 ? wxString() : full.Left(size_t(dot))) + ".";
  if (DynamicParametersCommon* store = GetParameters(context)) {
    static const char* const kReadOuts[4][2] = {
        {"RedIntegral", "A"}, {"GreenIntegral", "B"}, {"BlueIntegral", "C"}, {"OrangeIntegral", "D"}};
    for (const auto& readOut : kReadOuts) {
      // Written on every build, replacing whatever the read-out held before.
      store->SetString(prefix + readOut[0], readOut[1], false);
      store->Bind(prefix + readOut[0], view, false);
    }
    // The cast yields null for any other kind of store; the histogram resets are then skipped, but
    // the bindings are still made.
    auto* host = dynamic_cast<DynamicParametersHostIPM*>(store);
    if (host) host->SetHistogram(prefix + "AdvancedHistogram", nullptr);
    store->Bind(prefix + "AdvancedHistogram", view, false);
    // Reset before binding, so each build starts without a histogram; RefreshViews later passes on
    // the one the filter has published.
    if (host) host->SetHistogram(full, nullptr);
    store->Bind(full, view, false);
  }
  auto* item = new XMLUIItem;
  item->window = view;
  item->growth = wxHORIZONTAL;
  return item;
}

// Walks the window tree below panel, finds each histogram view's parameter name through its window
// id, and has that parameter notify the view directly. Views whose id is not in ids are passed
// over.
void VUROzizXMLControlHistogram::RefreshViews(wxWindow* panel, DynamicParametersCommon* store,
                                              const ParameterIdMap& ids) {
  if (!panel || !store) return;
  for (wxWindow* child : panel->GetChildren()) {
    if (auto* view = dynamic_cast<HistogramDisplay*>(child)) {
      auto it = ids.find(view->GetId());
      if (it != ids.end()) {
        // Held from the lookup until the notification is done, because p points at an object of
        // the store that another thread could otherwise replace meanwhile. The mutex is recursive,
        // so a listener may lock it again on this thread.
        std::lock_guard<std::recursive_mutex> lock(store->GetMutex());
        const ParamObject* p = store->GetParam(it->second);
        if (p && p->GetType() == 12) p->NotifyListener(it->second, view);
      }
    }
    // Descends into every child, since views may sit inside tab pages or twirlers. The lock is
    // already released here.
    RefreshViews(child, store, ids);
  }
}

// ---- text box and list box ----

XMLUIItem* VUROzizXMLControlTextbox::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  wxXmlNode* first = xmlui::FirstContentChild(node);
  if (!first) {
    ReportProblem(context, "<textbox> without a child naming its parameter");
    return nullptr;
  }
  // The parameter is named by the child's tag, not by an attribute: a child element called Amount
  // gives "Amount".
  const wxString name = first->GetName();
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* field = new TextCtrl(context.parent, id, wxString(), 0, wxDefaultPosition, wxSize(32, 16), 4);
  field->SetName(name);
  field->Enable(false);
  SetParameterName(context, id, GetFullParameterName(context, name));
  auto* item = new XMLUIItem;
  item->window = field;
  return item;
}

XMLUIItem* VUROzizXMLControlListbox::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  // Both switches are on when absent, and any value other than "true" turns them off.
  const bool enabled = xmlui::Attribute(node, "enabled", "true") == "true";
  const bool multiselect = xmlui::Attribute(node, "multiselect", "true") == "true";
  wxArrayString items;
  wxString name;
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() == wxXML_COMMENT_NODE) continue;
    items.Add(Translate(xmlui::Attribute(c, "text")));
    // The list takes its parameter name from the first child that has a non-empty "name"; the
    // names of later children are ignored.
    if (name.empty()) name = xmlui::Attribute(c, "name");
  }
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* list = new ListBox(context.parent, id, wxDefaultPosition, wxDefaultSize, items,
                           wxNO_BORDER | (multiselect ? wxLB_EXTENDED : 0), wxDefaultValidator, "listBox");
  list->SetForegroundColour(wxColour(157, 157, 157));
  list->SetBackgroundColour(wxColour(51, 51, 51));
  list->Enable(enabled);
  list->SetFont(KitArialFont(context.parent->GetFont(), 8, false));
  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  if (DynamicParametersCommon* store = GetParameters(context)) {
    // The stored index is applied only to a single-selection list. With three items, -1 to 2 are
    // accepted, -1 meaning no selection; 3 leaves the list as created.
    long stored = 0;
    // Only an index of an item: a stored value from elsewhere may be anything.
    if (!multiselect && store->GetInt(full + ".selectedIndex", &stored) && stored >= -1 && stored < long(items.size()))
      list->SetSelection(int(stored));
    store->Bind(full + ".selectedIndex", list, false);
  }
  ConnectControl(context, id, wxEVT_COMMAND_LISTBOX_SELECTED);
  auto* item = new XMLUIItem;
  item->window = list;
  item->growth = wxHORIZONTAL;
  return item;
}
