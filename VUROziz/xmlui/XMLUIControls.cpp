// Passive and clickable elements: captions, comments, pictures, text buttons, check boxes and the
// control-point button.
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xml/xml.h>

#include "CheckBox.h"
#include "DynamicParametersCommon.h"
#include "IconicButton.h"
#include "ImagePanel.h"
#include "KitFont.h"
#include "TextualButton.h"
#include "XMLUIElements.h"

namespace {

// Shared by label captions and check box texts, so the two keep the same grey.
const wxColour kCaptionColour(154, 154, 154);

// Wraps a bare window in a layout record that the caller owns. Alignment and growth stay 0, so the
// window asks neither for right alignment nor for extra room.
XMLUIItem* WindowItem(wxWindow* window) {
  auto* item = new XMLUIItem;
  item->window = window;
  return item;
}

}  // namespace

// ---- label ----

XMLUIItem* VUROzizXMLControlLabel::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  // The first child that is not a comment supplies both text and name, whatever its element name;
  // later children are ignored.
  wxXmlNode* first = xmlui::FirstContentChild(node);
  const wxString caption = Translate(xmlui::Attribute(first, "text"));
  const wxString name = xmlui::StripLeading(xmlui::Attribute(first, "name"));
  const wxString how = xmlui::Attribute(node, "alignment");
  const bool centred = how == "center";
  const bool right = how == "right";

  // An empty caption creates no window and registers no id. A 28 pixel spacer takes its place, so
  // the label still occupies a row.
  auto* captionSizer = new wxBoxSizer(wxVERTICAL);
  if (!caption.empty()) {
    const int id = VUROzizXMLBuilder::NewControlId();
    auto* text = new wxStaticText(context.parent, id, caption, wxDefaultPosition, wxDefaultSize, 0, name);
    text->SetForegroundColour(kCaptionColour);
    text->SetFont(KitArialFont(context.parent->GetFont(), centred ? 14 : 13, centred));
    // Done for captions too, so the id of the static text can be traced to a parameter name
    // although no event is connected for it.
    SetParameterName(context, id, GetFullParameterName(context, name));
    captionSizer->Add(12, 12);
    captionSizer->Add(text, 0, 0, 0);
  } else {
    captionSizer->Add(28, 28);
  }

  auto* item = new XMLUIItem;
  item->growth = wxHORIZONTAL;
  if (centred) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->AddStretchSpacer(1);
    line->Add(captionSizer, 0, 0, 0);  // centred by the stretching spacers
    line->AddStretchSpacer(1);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(9, 9);
    outer->Add(line, 0, 5, 0);
    outer->Add(7, 7);
    item->sizer = outer;
    item->alignment = wxALIGN_CENTER;
  } else if (right) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(0, 0, 3);
    // (Right alignment inside a horizontal line is the stretching part's job: the toolkit
    // ignores the flag there and refuses it.)
    line->Add(captionSizer, 1, 0, 0);
    item->sizer = line;
    item->alignment = wxALIGN_RIGHT;
  } else {
    item->sizer = captionSizer;
  }
  return item;
}

// ---- comment ----

XMLUIItem* VUROzizXMLControlComment::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  // The element's own content, as the description language defines it: text written between the
  // tags lives in a child node and is not shown.
  auto* text = new wxStaticText(context.parent, wxID_ANY, node->GetContent(), wxDefaultPosition, wxDefaultSize, 0,
                                xmlui::Attribute(node, "name"));
  // Changing a copy of the window's own font keeps its face and size and alters the style alone.
  wxFont font = text->GetFont();
  font.SetStyle(wxFONTSTYLE_ITALIC);
  text->SetFont(font);
  return WindowItem(text);
}

// ---- imagelabel ----

void VUROzizXMLControlImageLabel::ReadTextItem(wxXmlNode* textitem, wxString& imageName) {
  // Assigns even when the attribute is absent, so a later textitem without a name clears the
  // picture name found earlier.
  imageName = xmlui::Attribute(textitem, "name");
}

// Each side is judged on its own: width "64" with height "abc" gives 64 x 10 and false. An absent
// side counts as 10 and is no error. The result is written in either case, so the caller can go on
// after reporting the problem.
bool VUROzizXMLControlImageLabel::ReadSize(wxXmlNode* size, wxSize& out) {
  long w = 10, h = 10;
  bool ok = true;
  if (!xmlui::ParseInteger(xmlui::Attribute(size, "width", "10"), 0, kMaxSubstituteSide, &w)) {
    w = 10;
    ok = false;
  }
  if (!xmlui::ParseInteger(xmlui::Attribute(size, "height", "10"), 0, kMaxSubstituteSide, &h)) {
    h = 10;
    ok = false;
  }
  out = wxSize(int(w), int(h));
  return ok;
}

// An absent or unknown word leaves the flags as they were, so the caller's initial value is the
// default.
void VUROzizXMLControlImageLabel::ReadAlignment(wxXmlNode* alignment, int& flags) {
  const wxString a = xmlui::Attribute(alignment, "alignment");
  if (a == "left") flags = 0;
  else if (a == "right") flags = wxALIGN_RIGHT;
  else if (a == "center") flags = wxALIGN_CENTER_HORIZONTAL;
}

// Children are gathered first and the picture is looked up afterwards, so textitem and size may
// come in either order; a repeated one replaces the earlier. The panel gets no registered id and
// no connected event.
XMLUIItem* VUROzizXMLControlImageLabel::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  const wxString name = xmlui::Attribute(node, "name");
  wxString imageName;
  wxSize substitute(0, 0);
  int alignment = wxALIGN_CENTER_HORIZONTAL;  // read, as the language defines, and not applied
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    if (c->GetName() == "textitem") {
      ReadTextItem(c, imageName);
    } else if (c->GetName() == "size") {
      if (!ReadSize(c, substitute))
        ReportProblem(context, "<imagelabel> <size> sides must be whole numbers from 0 to 1024; 10 is used");
    } else if (c->GetName() == "alignment") {
      ReadAlignment(c, alignment);
    }
  }
  wxBitmap bitmap = GetBitmap(context, imageName);
  // The marker needs both sides above 0. Without a size element, or with a side given as 0,
  // nothing is drawn and the panel ends up with no size.
  if (!bitmap.IsOk() && substitute.x > 0 && substitute.y > 0) {
    // A red marker with a black diagonal from the top-left corner: the picture is missing.
    wxImage image(substitute.x, substitute.y, true);
    // The diagonal runs at 45 degrees whatever the shape: in a 20 x 10 marker it goes from (0,0)
    // to (9,9), and the columns from 10 on are all red.
    for (int x = 0; x < substitute.x; ++x)
      for (int y = 0; y < substitute.y; ++y) image.SetRGB(x, y, x == y ? 0 : 200, 0, 0);
    bitmap = wxBitmap(image, -1);
  }
  // An empty substitute (no size given) is a panel of no size.
  const wxSize size = bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
  auto* panel = new ImagePanel(context.parent, wxID_ANY, bitmap, bitmap, wxDefaultPosition, size, 0);
  panel->SetName(name);
  return WindowItem(panel);
}

// ---- button ----

void VUROzizXMLControlButton::ReadTextItem(wxXmlNode* textitem, wxString& text, wxString& tooltip, wxString& name,
                                           wxString& toggle) {
  text = xmlui::Attribute(textitem, "text");
  tooltip = xmlui::Attribute(textitem, "tooltip");
  name = xmlui::Attribute(textitem, "name");
  // A textitem without this attribute yields "true". A button with no textitem at all keeps the
  // empty string, which Build treats as not toggling.
  toggle = xmlui::Attribute(textitem, "isToggleButton", "true");
}

void VUROzizXMLControlButton::ReadAlignment(wxXmlNode* alignment, int& flags) {
  VUROzizXMLControlImageLabel::ReadAlignment(alignment, flags);
}

// Text, tooltip and name come from the last textitem. Unlike the check box, the button neither
// reads nor binds a stored value: it registers its id under the full parameter name and connects
// the click.
XMLUIItem* VUROzizXMLControlButton::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  wxString text, tooltip, name, toggle;
  int alignment = 0;  // read, as the language defines, and not applied
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    if (c->GetName() == "textitem") ReadTextItem(c, text, tooltip, name, toggle);
    else if (c->GetName() == "alignment") ReadAlignment(c, alignment);
  }
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* button = new TextualButton(context.parent, id, Translate(text), Translate(tooltip), 0, "TxtBtn");
  // The comparison is exact, so "True" or "1" counts as no.
  button->SetClickWhenToggled(toggle == "true" || toggle == "yes");
  button->SetName(name);
  SetParameterName(context, id, GetFullParameterName(context, name));
  ConnectControl(context, id, wxEVT_COMMAND_BUTTON_CLICKED);
  return WindowItem(button);
}

// ---- checkbox ----

XMLUIItem* VUROzizXMLControlCheckbox::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  wxXmlNode* first = xmlui::FirstContentChild(node);
  // Translation comes before stripping, so the lookup receives the attribute's text as written.
  const wxString label = xmlui::StripLeading(Translate(xmlui::Attribute(first, "text")));
  const wxString name = xmlui::StripLeading(xmlui::Attribute(first, "name"));
  bool start = false;  // without a usable default the box starts off
  // Starting at the first content child skips nothing but comments. The last default that has text
  // decides, and just the exact word "true" switches the box on.
  for (wxXmlNode* c = first; c; c = c->GetNext()) {
    wxString text;
    if (xmlui::IsElementNode(c) && c->GetName() == "default" && xmlui::FirstChildText(c, &text)) start = text == "true";
  }
  const int id = VUROzizXMLBuilder::NewControlId();
  auto* box = new CheckBox(context.parent, id, label, true, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "checkBox");
  box->SetName(name);
  box->SetForegroundColour(kCaptionColour);
  box->SetFont(KitArialFont(context.parent->GetFont(), 10, false));
  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  // A stored value wins over the description's default: stored 0 with default "true" shows the box
  // off. With nothing stored, the starting state is written back, so store and box agree before
  // they are bound.
  if (DynamicParametersCommon* store = GetParameters(context)) {
    long stored = 0;
    if (store->GetInt(full, &stored)) start = stored != 0;
    else store->SetInt(full, start ? 1 : 0, false);
  }
  // The state is set before the box is bound and its click event connected, so this set-up is not
  // taken for a click by the user.
  box->SetValue(start);
  if (DynamicParametersCommon* store = GetParameters(context)) store->Bind(full, box, false);
  ConnectControl(context, id, wxEVT_COMMAND_CHECKBOX_CLICKED);
  // Horizontal growth lets the container widen this column, and the right alignment then moves the
  // box to its far edge. The spacers add 19 pixels: a box 16 high takes a row of 35.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(10, 10);
  sizer->Add(box, 0, wxALIGN_RIGHT, 0);
  sizer->Add(9, 9);
  auto* item = new XMLUIItem;
  item->sizer = sizer;
  item->alignment = wxALIGN_RIGHT;
  item->growth = wxHORIZONTAL;
  return item;
}

// ---- controlpointbutton ----

XMLUIItem* VUROzizXMLControlCPButton::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  // The search stops at the first textitem, whereas the text button lets the last one win.
  wxString name;
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext())
    if (xmlui::IsElementNode(c) && c->GetName() == "textitem") {
      name = xmlui::Attribute(c, "name");
      break;
    }
  const int id = VUROzizXMLBuilder::NewControlId();
  // No fourth picture: as the kit does for a missing one, the darker picture stands in.
  auto* button = new IconicButton(context.parent, id, xmlui::PipettePicture(0), xmlui::PipettePicture(1),
                                  xmlui::PipettePicture(2), xmlui::PipettePicture(1), context.tooltip);
  button->SetName(name);
  button->SetCommandString("controlpoint");
  button->SetClickWhenToggled(true);
  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  ConnectControl(context, id, wxEVT_COMMAND_BUTTON_CLICKED);
  // The toggle state has its own boolean entry beside the registered name. With prefix "F" and
  // name "cp", the id maps to "F.cp" and the state is kept in "F.cp.State".
  const wxString state = full + ".State";
  if (DynamicParametersCommon* store = GetParameters(context)) {
    bool on = false;
    // A stored state is restored, even when it is off. Otherwise false is written, so the entry
    // exists by the time the button is bound to it.
    if (store->GetBool(state, &on)) button->SetToggled(on);
    else store->SetBool(state, false, false);
    store->Bind(state, button, false);
  }
  return WindowItem(button);
}

