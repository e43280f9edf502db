// The combo box element: text, picture and placeholder items, optional group headers, the
// selected index in an integer parameter and a replaceable item list in "<full>.values".
#include <memory>
#include <vector>

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/xml/xml.h>

#include "DynamicParametersCommon.h"
#include "IconicComboBox.h"
#include "XMLUIElements.h"

XMLUIItem* VUROzizXMLControlCombobox::Build(wxXmlNode* node, const XMLUIBuildContext& context) {
  const bool centred = xmlui::Attribute(node, "alignment") == "center";
  wxString name;
  wxArrayString texts, pictures, groups;
  bool grouping = true;
  for (wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (!xmlui::IsElementNode(c)) continue;
    const wxString kind = c->GetName();
    if (kind == "textitem" || kind == "imageitem") {
      const bool picture = kind == "imageitem";
      if (!c->HasAttribute("groupname")) grouping = false;
      if (name.empty()) name = xmlui::Attribute(c, "name");
      if (name.empty()) continue;                            // before any named item: dropped
      if (picture && !c->HasAttribute("image")) continue;  // a picture item needs its picture
      texts.Add(Translate(xmlui::Attribute(c, "text", " ")));
      pictures.Add(picture ? c->GetAttribute("image") : wxString());
      const wxString group = xmlui::Attribute(c, "groupname");
      groups.Add(picture ? Translate(group) : group);
    } else if (kind == "dynamic") {
      if (c->HasAttribute("name")) name = c->GetAttribute("name");
      grouping = false;
      texts.Add(wxString());
      pictures.Add(wxString());
      groups.Add(wxString());
    }
  }
  // Groups need a first item to head.
  if (texts.empty()) grouping = false;
  wxArrayString labels;
  if (grouping) {
    wxArrayString groupedTexts, groupedPictures;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i == 0 || groups[i] != groups[i - 1]) {
        groupedTexts.Add("@" + groups[i]);
        groupedPictures.Add(wxString());
        labels.Add("@" + groups[i]);
      }
      groupedTexts.Add(texts[i]);
      groupedPictures.Add(pictures[i]);
    }
    texts = groupedTexts;
    pictures = groupedPictures;
  }
  const int id = VUROzizXMLBuilder::NewControlId();
  IconicComboBox* box = grouping ? new IconicComboBox(context.parent, id, "Fine", texts, 3, true, labels, true, name)
                                 : new IconicComboBox(context.parent, id, "Fine", texts, 3, true, name);
  // A picture the filter does not provide leaves its item without one: the box sizes its rows
  // from its pictures and cannot measure an invalid one.
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i].empty()) continue;
    const wxBitmap picture = GetBitmap(context, pictures[i]);
    if (picture.IsOk()) box->SetItemImage(int(i), new wxBitmap(picture));
  }
  box->SetOwnsItemImages(true);

  const wxString full = GetFullParameterName(context, name);
  SetParameterName(context, id, full);
  if (DynamicParametersCommon* store = GetParameters(context)) {
    const wxString values = full + ".values";
    wxString list;
    if (store->GetString(values, &list)) {
      store->Bind(values, box, false);
      store->SetString(values, list, true);
    } else {
      store->Bind(values, box, false);
    }
    long selected = 0;
    if (store->GetInt(full, &selected)) {
      // An index past the last entry is replaced by what the box shows; a negative one selects
      // nothing and stays as stored.
      if (selected < long(box->GetCount())) {
        if (selected >= 0) box->SetSelection(int(selected));
      } else {
        store->SetInt(full, box->GetSelection(), false);
      }
    }
    store->Bind(full, box, false);
  }
  ConnectControl(context, id, wxEVT_COMMAND_COMBOBOX_SELECTED);

  auto* item = new XMLUIItem;
  item->growth = wxHORIZONTAL;
  auto* column = new wxBoxSizer(wxVERTICAL);
  if (centred) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->AddStretchSpacer(1);
    line->Add(box, 0, 0, 0);  // centred by the stretching spacers
    line->AddStretchSpacer(1);
    // The line spans the column so that its stretching spacers can centre the box.
    column->Add(line, 0, wxEXPAND, 0);
    column->Add(15, 15);
  } else {
    column->Add(10, 10);
    column->Add(box, 0, wxALIGN_RIGHT, 0);
    column->Add(9, 9);
    item->alignment = wxALIGN_RIGHT;
  }
  item->sizer = column;
  return item;
}
