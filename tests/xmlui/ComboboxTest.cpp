// The combo box element (items, pictures, groups, placeholders, stored index and item list) and
// the combo form of a tab (its pages follow the stored index).
#include <string>

#include <wx/combobox.h>
#include <wx/mstream.h>

#include "IconicComboBox.h"
#include "Notebook.h"
#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

std::string One(const std::string& element) { return "<row><control>" + element + "</control></row>"; }

class Combo : public Builder {
 protected:
  IconicComboBox* BuildBox(const std::string& element, const wxString& name) {
    wxPanel* panel = Build(Describe(One(element)));
    return panel ? dynamic_cast<IconicComboBox*>(FindNamed(panel, name)) : nullptr;
  }
};

std::string Entries(IconicComboBox* box) {
  std::string s;
  for (unsigned i = 0; i < box->GetCount(); ++i) s += (i ? "|" : "") + box->GetString(i).utf8_string();
  return s;
}

TEST_F(Combo, ItemsGroupsAndPlaceholders) {
  struct Case {
    std::string children, name, entries;
    bool grouped;
  } cases[] = {
      {"<imageitem name=\"popup\" image=\"popupa1\" text=\"1\"/><imageitem name=\"popup\" image=\"popupa2\" text=\"2\"/>"
       "<imageitem name=\"popup\" image=\"popupa3\" text=\"3\"/>", "popup", "1|2|3", false},
      {"<textitem name=\"m\"/><textitem name=\"m\"/>", "m", " | ", false},
      {"<textitem text=\"dropped\"/><textitem name=\"m\" text=\"A\"/><textitem name=\"other\" text=\"B\"/>", "m", "A|B",
       false},
      {"<imageitem name=\"m\" text=\"no picture\"/><textitem name=\"m\" text=\"A\"/>", "m", "A", false},
      {"<textitem name=\"m\" text=\"a\" groupname=\"G1\"/><textitem name=\"m\" text=\"b\" groupname=\"G1\"/>"
       "<textitem name=\"m\" text=\"c\" groupname=\"G2\"/><textitem name=\"m\" text=\"d\" groupname=\"G2\"/>",
       "m", "@G1|a|b|@G2|c|d", true},
      {"<textitem name=\"m\" text=\"a\" groupname=\"G1\"/><textitem name=\"m\" text=\"b\"/>", "m", "a|b", false},
      {"<textitem name=\"popup\" text=\"a\" groupname=\"G\"/><dynamic name=\"live\"/>", "live", "a|", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    IconicComboBox* box = BuildBox("<combobox title=\"ignored\">" + c.children + "</combobox>", c.name);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(c.entries, Entries(box));
    EXPECT_EQ(c.grouped, box->IsGrouped());
    EXPECT_EQ("lup3::Test." + c.name, ids[box->GetId()]);
  }
}

TEST_F(Combo, StoredIndexSelectsOrPastTheEndIsReplacedByTheShownEntry) {
  const std::string three = "<combobox><textitem name=\"m\" text=\"a\"/><textitem name=\"m\" text=\"b\"/>"
                            "<textitem name=\"m\" text=\"c\"/></combobox>";
  IconicComboBox* fresh = BuildBox(three, "m");
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(0, store.GetIntValue("lup3::Test.m"));  // created by the binding
  // Inside the dialog an index past the last entry gives way to what the box shows (nothing, so
  // -1; the entry whose text is the box's value "Fine" when there is one), written without a
  // notice; a negative index selects nothing and stays as stored.
  const std::string fine = "<combobox><textitem name=\"m\" text=\"a\"/><textitem name=\"m\" text=\"Fine\"/>"
                           "</combobox>";
  struct Case {
    const std::string* element;
    long stored;
    int selection;
    long kept;
  } cases[] = {{&three, 2, 2, 2}, {&three, 3, wxNOT_FOUND, -1}, {&three, 9, wxNOT_FOUND, -1},
               {&fine, 2, 1, 1},  {&three, -4, wxNOT_FOUND, -4}, {&three, -1, wxNOT_FOUND, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " over " + std::to_string(c.element == &fine ? 2 : 3) + " entries");
    store.SetInt("lup3::Test.m", c.stored, false);
    CountingListener before;  // the parameter's listener until the new box binds it
    store.Bind("lup3::Test.m", &before, false);
    IconicComboBox* box = BuildBox(*c.element, "m");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(c.selection, box->GetSelection());
    EXPECT_EQ(c.kept, store.GetIntValue("lup3::Test.m"));
    EXPECT_EQ(0, before.calls);
  }
  // The store's item list replaces the description's (the filter declares it as a text).
  std::string renamed = three;
  while (renamed.find("\"m\"") != std::string::npos) renamed.replace(renamed.find("\"m\""), 3, "\"n\"");
  store.SetString("lup3::Test.n.values", "x;y;z", false);
  IconicComboBox* listed = BuildBox(renamed, "n");
  ASSERT_NE(nullptr, listed);
  EXPECT_EQ("x|y|z", Entries(listed));
  // Both ways: the store moves the box, the box's choice reaches the dialog.
  store.SetInt("lup3::Test.n", 1, true);
  EXPECT_EQ(1, listed->GetSelection());
}

TEST_F(Combo, AlignmentCentredOrRight) {
  for (const char* a : {"center", "Center", "", "left"}) {
    SCOPED_TRACE(a);
    wxPanel* panel = Build(Describe("<row><col><control><label><textitem name=\"l\" text=\"L\"/></label></control></col>"
                                    "<col><control><combobox alignment=\"" + std::string(a) +
                                    "\"><textitem name=\"m\" text=\"a\"/></combobox></control></col></row>"));
    const std::string shape = Shape(panel->GetSizer());
    const bool centred = std::string(a) == "center";
    // Right-aligned: a stretching spacer in front of it in its row.
    EXPECT_EQ(!centred, shape.find("W:l)*1 ~ ") != std::string::npos) << shape;
  }
}

TEST_F(Combo, ComboTabShowsTheStoredPage) {
  const std::string tab =
      "<row><tab name=\"LUPTab\"><control><combobox title=\"Select Style\" alignment=\"center\">"
      "<textitem name=\"stylepopup\" text=\"One\"/><textitem name=\"stylepopup\" text=\"Two\"/>"
      "<textitem name=\"stylepopup\" text=\"Three\"/></combobox></control>"
      "<tabpage><row><control><label><textitem name=\"p0\" text=\"P0\"/></label></control></row></tabpage>"
      "<tabpage><row><control><label><textitem name=\"p1\" text=\"P1\"/></label></control></row></tabpage>"
      "<tabpage><row><control><label><textitem name=\"p2\" text=\"P2\"/></label></control></row></tabpage></tab></row>";
  wxPanel* first = Build(Describe(tab));
  auto* box = dynamic_cast<IconicComboBox*>(FindNamed(first, "ComboboxCtrl"));
  ASSERT_NE(nullptr, box);
  EXPECT_EQ("One|Two|Three", Entries(box));
  EXPECT_EQ(0, box->GetSelection());
  EXPECT_TRUE(FindNamed(first, "p0")->GetParent()->IsShown());
  EXPECT_EQ(0, store.GetIntValue("lup3::Test.LUPTab"));  // a first page, not "no selection"
  EXPECT_EQ("lup3::Test.LUPTab", ids[box->GetId()]);

  for (long stored : {2L, 7L, -3L}) {
    SCOPED_TRACE(stored);
    store.SetInt("lup3::Test.LUPTab", int(stored), false);
    wxPanel* panel = Build(Describe(tab));
    auto* b = dynamic_cast<IconicComboBox*>(FindNamed(panel, "ComboboxCtrl"));
    ASSERT_NE(nullptr, b);
    const int shown = stored == 2 ? 2 : 0;
    EXPECT_EQ(shown, b->GetSelection());
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(p == shown, FindNamed(panel, wxString::Format("p%d", p))->GetParent()->IsShown()) << p;
  }
}

TEST_F(Combo, TabStripShowsTheFirstPageAndKeepsNoState) {
  const std::string tab =
      "<row><tab name=\"strip\"><tabcontrol><textitem text=\"One\"/><!-- c --><textitem text=\"Two\"/></tabcontrol>"
      "<tabpage><row><control><label><textitem name=\"p0\" text=\"P0\"/></label></control></row></tabpage>"
      "<row/>"
      "<tabpage><row><control><label><textitem name=\"p1\" text=\"P1\"/></label></control></row></tabpage></tab></row>";
  wxPanel* panel = Build(Describe(tab));
  ASSERT_NE(nullptr, panel);
  EXPECT_TRUE(FindNamed(panel, "p0")->GetParent()->IsShown());
  EXPECT_FALSE(FindNamed(panel, "p1")->GetParent()->IsShown());
  EXPECT_EQ(nullptr, store.GetParam("lup3::Test.strip"));
  // The row that is no page is left out with a message; the pages keep their labels in order.
  EXPECT_EQ(1u, builder->GetProblems().size());
}

}  // namespace
