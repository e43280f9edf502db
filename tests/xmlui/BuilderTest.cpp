// The builder: loading, panel naming, full parameter names, the id map and event routing, stored
// values against defaults, the control-point area and types, and descriptions that are damaged.
#include <string>

#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/xml/xml.h>

#include "CheckBox.h"
#include "XMLUIElements.h"
#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

// Checks the builder that turns an XML description into a wx panel by looking at what it leaves
// behind: child windows and sizers, parameters in the store, the map from control id to full
// parameter name, and the list of problems. Many tests go through the fixture's Build; others call
// LoadDescription and then Build on the builder itself, which works on the description loaded
// last. The two strings here describe one check box, flag, with a default of true, as a small
// input shared by many tests.
const std::string kCheckBox =
    "<checkbox><textitem name=\"flag\" text=\"Flag\"/><default>true</default></checkbox>";
const std::string kCheck = "<row><control>" + kCheckBox + "</control></row>";

class BuilderCore : public Builder {};

// Only the text after the last colon counts: lup3::Vignette gives Vignette:Panel, and an id
// without a colon is used whole.
TEST_F(BuilderCore, PanelIsNamedAfterThePartOfTheIdAfterItsLastColon) {
  wxPanel* a = Build(Describe(kCheck), "lup3::Vignette");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ("Vignette:Panel", a->GetName());
  wxPanel* b = Build(Describe(kCheck), "Plain");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ("Plain:Panel", b->GetName());
}

// A text item without a name has an empty short name. It is not refused: the parameter and the id
// entry are both made as "lup3::Test." with nothing after the dot.
TEST_F(BuilderCore, FullNameIsTheFilterIdADotAndTheShortNameUnchecked) {
  Build(Describe("<row><control><checkbox><textitem text=\"x\"/></checkbox></control></row>"), "lup3::Test");
  long v = -1;
  EXPECT_TRUE(store.GetInt("lup3::Test.", &v));
  ASSERT_EQ(1u, ids.size());
  EXPECT_EQ("lup3::Test.", ids.begin()->second);
  EXPECT_EQ("lup3::Test.flag", builder->GetFullParameterName("flag"));
}

// The stored 0 goes against the default of true, so a checked box or a 1 in the store would show
// that the default had overwritten it.
TEST_F(BuilderCore, StoredValueWinsOverTheDescriptionsDefault) {
  store.SetInt("lup3::Test.flag", 0, false);
  wxPanel* panel = Build(Describe(kCheck));
  auto* box = dynamic_cast<CheckBox*>(FindNamed(panel, "flag"));
  ASSERT_NE(nullptr, box);
  EXPECT_FALSE(box->IsChecked());
  EXPECT_EQ(0, store.GetIntValue("lup3::Test.flag"));
}

TEST_F(BuilderCore, MissingParameterIsCreatedWithTheStartValueWithoutNotifying) {
  // A listener on the filter's own name hears every notified change of its parameters.
  CountingListener listener;
  store.SetInt("lup3::Test", 0, false);
  store.Bind("lup3::Test", &listener, false);
  Build(Describe(kCheck));
  EXPECT_EQ(1, store.GetIntValue("lup3::Test.flag"));
  EXPECT_EQ(0, listener.calls);
}

TEST_F(BuilderCore, OnlyTheFirstUIDescriptionIsBuilt) {
  wxPanel* panel = Build(
      "<ipm><uidescription>" + kCheck +
      "</uidescription><uidescription><row><control><checkbox><textitem name=\"second\"/></checkbox></control></row>"
      "</uidescription></ipm>");
  ASSERT_NE(nullptr, panel);
  EXPECT_NE(nullptr, FindNamed(panel, "flag"));
  EXPECT_EQ(nullptr, FindNamed(panel, "second"));
  EXPECT_EQ(nullptr, store.GetParam("lup3::Test.second"));
}

// Tag names are matched with their case, so UIDescription counts as no description at all. The
// result is then null, unlike for malformed text, which gives a panel with a message.
TEST_F(BuilderCore, NoUIDescriptionBuildsNoPanel) {
  EXPECT_EQ(nullptr, Build("<ipm><cpdescription/></ipm>"));
  EXPECT_EQ(nullptr, Build("<ipm><UIDescription>" + kCheck + "</UIDescription></ipm>"));
}

// Loads two descriptions into the same builder. Without a cpdescription the factory runs once and
// the type map gets the selection type; with one, made stays at 1 and only the declared type is
// stored. The second half thus also shows that the first load does not linger.
TEST_F(BuilderCore, ControlPointAreaOnlyWithoutCpDescription) {
  int made = 0;
  long seenIndex = -1;
  builder->SetControlPointAreaFactory([&](wxWindow* panel, const XMLUIBuildContext& context,
                                          DynamicParametersCommon* parameters, PreviewChildObjectList**, long index) {
    ++made;
    seenIndex = index;
    EXPECT_EQ(panel, context.parent);
    EXPECT_EQ(&store, parameters);
    return new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ControlPointArea");
  });
  ControlPointTypeMap types;

  const std::string text = Describe(kCheck);
  // The stream reads straight from the string's memory, so the string must stay alive and
  // unchanged until loading is done.
  wxMemoryInputStream plain(text.data(), text.size());
  builder->LoadDescription(plain, "lup3::Test");
  wxPanel* panel = builder->Build(host, 7, "lup3::Test");
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(1, made);
  EXPECT_EQ(7, seenIndex);
  const wxSizerItemList& items = panel->GetSizer()->GetChildren();
  ASSERT_FALSE(items.empty());
  ASSERT_TRUE(items.back()->IsWindow());
  EXPECT_EQ("ControlPointArea", items.back()->GetWindow()->GetName());
  EXPECT_FALSE(builder->HasControlPointDescription());
  builder->StoreControlPointTypes(&types);
  ASSERT_EQ(1u, types.size());
  EXPECT_EQ(ControlPointType::GetSelectionType(), types["selection"]);

  types.clear();
  const std::string withCp =
      "<ipm><uidescription>" + kCheck + "</uidescription><cpdescription><cptype name=\"warm\"/></cpdescription></ipm>";
  wxMemoryInputStream described(withCp.data(), withCp.size());
  builder->LoadDescription(described, "lup3::Test");
  ASSERT_NE(nullptr, builder->Build(host, 7, "lup3::Test"));
  EXPECT_EQ(1, made);
  EXPECT_TRUE(builder->HasControlPointDescription());
  builder->StoreControlPointTypes(&types);
  EXPECT_EQ(1u, types.size());
  EXPECT_EQ(0u, types.count("selection"));
  ASSERT_EQ(1u, types.count("warm"));
  // The entry for a declared type belongs to the caller, who must delete it. The selection entry
  // above is the very object that GetSelectionType hands out, so it is not deleted.
  delete types["warm"];
}

TEST_F(BuilderCore, ElementNamesAreCaseSensitive) {
  wxPanel* panel = Build(Describe("<Row><control><checkbox><textitem name=\"flag\"/></checkbox></control></Row>"));
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(nullptr, FindNamed(panel, "flag"));
  EXPECT_EQ("H(22 22)", Shape(panel->GetSizer()));
  ASSERT_EQ(1u, builder->GetProblems().size());
  EXPECT_NE(wxNOT_FOUND, builder->GetProblems()[0].Find("<Row>"));
}

TEST_F(BuilderCore, CommentsAnywhereChangeNothing) {
  const std::string plain = Describe(
      "<row><col><control><label><textitem name=\"a\" text=\"A\"/></label></control></col>"
      "<col><control>" + kCheckBox + "</control></col></row>" + kCheck);
  const std::string commented = Describe(
      "<!-- top --><row><!-- r --><col><control><!-- c --><label><!-- l --><textitem name=\"a\" text=\"A\"/></label>"
      "</control></col><col><!-- x --><control>" + kCheckBox +
      "</control></col></row><!-- between -->" + kCheck + "<!-- end -->");
  const std::string a = Shape(Build(plain)->GetSizer());
  const std::string b = Shape(Build(commented)->GetSizer());
  EXPECT_EQ(a, b);
  // Guards against two shapes that are equal only because both came out empty.
  EXPECT_NE(std::string::npos, a.find("W:a"));
  EXPECT_TRUE(builder->GetProblems().empty());
}

// The map goes from id to name and may hold several ids for one name. A rebuild adds its entry and
// leaves the older one, so ids from an earlier panel still resolve.
TEST_F(BuilderCore, BuildingAgainGivesNewIdsAndKeepsTheOldEntries) {
  Build(Describe(kCheck));
  ASSERT_EQ(1u, ids.size());
  const int first = ids.begin()->first;
  EXPECT_GE(first, 10000);  // above every fixed id of the dialog
  Build(Describe(kCheck));
  ASSERT_EQ(2u, ids.size());
  for (const auto& entry : ids) EXPECT_EQ("lup3::Test.flag", entry.second);
  EXPECT_EQ(1u, ids.count(first));
}

TEST_F(BuilderCore, ControlEventsReachTheDialogsHandlerUnderTheRegisteredId) {
  wxPanel* panel = Build(Describe(kCheck));
  auto* box = dynamic_cast<CheckBox*>(FindNamed(panel, "flag"));
  ASSERT_NE(nullptr, box);
  box->Toggle();
  ASSERT_EQ(1u, sink.events.size());
  EXPECT_EQ(wxEVT_COMMAND_CHECKBOX_CLICKED, sink.events[0].type);
  // The event's id leads back to the parameter through the map. For an id that was never
  // registered, operator[] would insert an empty name and the comparison would fail.
  EXPECT_EQ("lup3::Test.flag", ids[sink.events[0].id]);
  // The box starts checked from its default, so one toggle gives 0.
  EXPECT_EQ(0, sink.events[0].integer);
}

// The bare builder shares ids, store and host with the fixture but has no sink, so a toggle must
// neither crash nor arrive in the fixture's sink.
TEST_F(BuilderCore, ConnectControlWithoutSinkDoesNothing) {
  VUROzizXMLBuilder bare(nullptr, nullptr, &ids, &store, nullptr);
  const std::string text = Describe(kCheck);
  wxMemoryInputStream in(text.data(), text.size());
  bare.LoadDescription(in, "lup3::Test");
  wxPanel* panel = bare.Build(host, 0, "lup3::Test");
  auto* box = dynamic_cast<CheckBox*>(FindNamed(panel, "flag"));
  ASSERT_NE(nullptr, box);
  box->Toggle();
  EXPECT_TRUE(sink.events.empty());
}

// ---- damaged descriptions ----

class DamagedDescription : public Builder {};

// The inputs are a tag closed out of order, empty text, text without markup, bytes that are not
// valid UTF-8 and a repeated attribute. Each makes LoadDescription return false, yet Build still
// returns a normally named panel with a message in place of the controls.
TEST_F(DamagedDescription, TextThatIsNotWellFormedGivesAPanelThatSaysSo) {
  for (const std::string& text : {std::string("<ipm><uidescription><row></uidescription></ipm>"), std::string(""),
                                 std::string("not xml at all"), std::string("<ipm>\xff\xfe</ipm>"),
                                 std::string("<ipm><uidescription a=\"1\" a=\"2\"/></ipm>")}) {
    SCOPED_TRACE(text);
    wxMemoryInputStream in(text.data(), text.size());
    EXPECT_FALSE(builder->LoadDescription(in, "lup3::Test"));
    wxPanel* panel = builder->Build(host, 0, "lup3::Test");
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("Test:Panel", panel->GetName());
    auto* message = dynamic_cast<wxStaticText*>(FindNamed(panel, "DescriptionError"));
    ASSERT_NE(nullptr, message);
    wxString shown = message->GetLabel();
    shown.Replace("\n", " ");  // wrapped to the panel's width
    EXPECT_EQ(wxString("The controls of this filter cannot be shown: its panel description is damaged."), shown);
    // One builder takes all five inputs, so a count of 1 on each pass means that loading starts
    // the list afresh.
    ASSERT_EQ(1u, builder->GetProblems().size());
    EXPECT_TRUE(builder->GetProblems()[0].StartsWith(shown));
    EXPECT_FALSE(builder->HasControlPointDescription());
    ControlPointTypeMap types;
    builder->StoreControlPointTypes(&types);
    EXPECT_EQ(1u, types.count("selection"));
    EXPECT_TRUE(ids.empty());
  }
}

// Trees this deep can exhaust the stack of code that walks them by recursion. The null document
// shows that the text was refused and not kept as a tree.
TEST_F(DamagedDescription, DeepNestingIsRefusedBeforeAnyTreeIsMade) {
  std::string deep = "<ipm><uidescription>";
  for (int i = 0; i < 200000; ++i) deep += "<row>";
  for (int i = 0; i < 200000; ++i) deep += "</row>";
  deep += "</uidescription></ipm>";
  wxMemoryInputStream in(deep.data(), deep.size());
  EXPECT_FALSE(builder->LoadDescription(in, "lup3::Test"));
  EXPECT_EQ(nullptr, builder->GetDocument());
  ASSERT_EQ(1u, builder->GetProblems().size());
  EXPECT_NE(wxNOT_FOUND, builder->GetProblems()[0].Find("nested deeper than 100 levels"));
  EXPECT_NE(nullptr, builder->Build(host, 0, "lup3::Test"));

  // The deepest accepted description still builds.
  std::string limit = "<ipm><uidescription>";
  // The ipm and uidescription elements take two levels, so the innermost row sits exactly at
  // kMaxDepth; with the limit of 100 named in the message above, that is 98 rows.
  for (int i = 0; i < VUROzizXMLBuilder::kMaxDepth - 2; ++i) limit += "<row>";
  for (int i = 0; i < VUROzizXMLBuilder::kMaxDepth - 2; ++i) limit += "</row>";
  limit += "</uidescription></ipm>";
  wxMemoryInputStream ok(limit.data(), limit.size());
  EXPECT_TRUE(builder->LoadDescription(ok, "lup3::Test"));
  EXPECT_NE(nullptr, builder->Build(host, 0, "lup3::Test"));
}

TEST_F(DamagedDescription, UnknownElementsAndAttributesAreLeftOutWithAMessage) {
  wxPanel* panel = Build(Describe(
      "<row colour=\"red\"><control><sparkle name=\"x\"/></control></row>"
      "<row><control bogus=\"1\"><checkbox size=\"9\"><textitem name=\"flag\" extra=\"y\"/></checkbox></control></row>"));
  ASSERT_NE(nullptr, panel);
  EXPECT_NE(nullptr, FindNamed(panel, "flag"));
  // The one problem is the sparkle element. The unknown attributes colour, bogus, size and extra
  // add no entry, and the flag box is built in spite of them.
  ASSERT_EQ(1u, builder->GetProblems().size());
  EXPECT_EQ(wxString("Left out of the filter's panel: <sparkle> is not an element of the description"),
            builder->GetProblems()[0]);
}

TEST_F(DamagedDescription, ElementsWithoutTheirPartsBuildWhatTheyCan) {
  wxPanel* panel = Build(Describe(
      "<row/><row><col/></row><row><control/></row><row><tab/></row><row><tab name=\"t\"><twirlercontrol/></tab></row>"
      "<row><control><label/></control></row><row><control><checkbox/></control></row>"
      "<row><control><controlpointbutton/></control></row><row><control><button/></control></row>"
      "<row><control><imagelabel/></control></row><row><control><comment/></control></row>"));
  ASSERT_NE(nullptr, panel);
  EXPECT_TRUE(store.GetParam("lup3::Test.") != nullptr);        // the nameless check box
  // The button's parameter adds ".State" to its short name; with an empty name the two dots meet.
  EXPECT_TRUE(store.GetParam("lup3::Test..State") != nullptr);  // the nameless control-point button
}

}  // namespace
