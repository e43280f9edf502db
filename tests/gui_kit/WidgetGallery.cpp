// The widget gallery: every control of the kit laid out in each of its states, painted through the
// controls' own painting into one picture and written as a PNG. Run: widget_gallery OUT.png
// (under a display). A test program for looking at the kit, not a product feature.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "BaseButton.h"
#include "BigIconicButton.h"
#include "CheckBox.h"
#include "CenteredTabControl.h"
#include "ColourButton.h"
#include "DialogButton.h"
#include "EditText.h"
#include "ComboBox.h"
#include "Gradient.h"
#include "HistogramDisplay.h"
#include "IconicComboBox.h"
#include "IconicButton.h"
#include "ImagePanel.h"
#include "ImageSlider.h"
#include "Notebook.h"
#include "ParamValueTypes.h"
#include "TextualButton.h"
#include "TitleBarButton.h"
#include "GalleryArtData.h"
#include "KitPaintable.h"
#include "RadioButtonBar.h"
#include "DialogButtonPanel.h"
#include "FoldPanel.h"
#include "FoldPanelArea.h"
#include "FoldPanelButton.h"
#include "ListBox.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
#include "RoundEdgeControl.h"
#include "RoundEdgeNotebook.h"
#include "ScrollBar.h"
#include "ScrollPanel.h"
#include "ShadowLabel.h"
#include "Separator.h"
#include "SizeButton.h"
#include "SplineControl.h"
#include "Slider.h"
#include "StaticLayoutText.h"
#include "TextCtrl.h"
#include "TextBitmap.h"
#include "ToolBarButton.h"
#include "TopPanel.h"
#include "Twirler.h"
#include "WindowTreePicture.h"
#include "QuietToolkit.h"
#include "pl/dialog_script.h"

namespace {

// Background of the dark panel, given also to the image panel so that its surroundings match.
const wxColour kDark(40, 40, 40);
const wxColour kWarm(236, 230, 230);
const wxColour kLight(226, 226, 226);
const wxColour kCaption(150, 150, 150);

// Captions for the message boxes at the end of main. The region code en:us matches the language
// and region main passes to the localizer, and the text is loaded only after the gallery picture
// has been painted.
const char kButtonTexts[] = R"(<localization>
  <key name="DialogButtons">
    <key name="OK"><key name="Label"><language regioncode="en:us">OK</language></key></key>
    <key name="Cancel"><key name="Label"><language regioncode="en:us">Cancel</language></key></key>
    <key name="Yes"><key name="Label"><language regioncode="en:us">Yes</language></key></key>
    <key name="No"><key name="Label"><language regioncode="en:us">No</language></key></key>
    <key name="NotAgain"><key name="Label"><language regioncode="en:us">Do not show again</language></key></key>
  </key>
</localization>)";

// One row of the gallery: a title at the left, then cells of a control above its state's name.
class Row {
 public:
  // The row's sizer joins the column at once, so cells added later still appear in it. The fixed
  // title width of 150 lines up the first cells of the rows. A Row owns nothing: windows belong to
  // the parent and sizers to the column, so it may go out of scope as soon as its cells are in.
  Row(wxWindow* parent, wxSizer* into, const wxString& title, const wxColour& fg) : parent_(parent), fg_(fg) {
    row_ = new wxBoxSizer(wxHORIZONTAL);
    auto* t = new wxStaticText(parent, wxID_ANY, title, wxDefaultPosition, wxSize(150, -1));
    t->SetForegroundColour(fg);
    row_->Add(t, 0, wxALIGN_TOP | wxTOP, 4);
    into->Add(row_, 0, wxALL, 8);
  }
  // Hands the control back with its own type, so that a caller can go on to set its state in the
  // same statement. That is early enough, since main does the layout after the rows are built. The
  // control must already be a child of the row's parent. It is aligned left and not stretched, so
  // its minimum size decides how wide it is drawn.
  template <class W>
  W* Cell(W* control, const wxString& state) {
    auto* cell = new wxBoxSizer(wxVERTICAL);
    cell->Add(control, 0, wxALIGN_LEFT);
    auto* t = new wxStaticText(parent_, wxID_ANY, state);
    // The title colour also tells which panel the row is on: rows on the dark panel pass kCaption
    // and get the darker grey for their state names. A dark row with another title colour would
    // get the grey meant for the light panels.
    t->SetForegroundColour(fg_ == kCaption ? wxColour(110, 110, 110) : wxColour(120, 120, 120));
    wxFont f = t->GetFont();
    f.SetPointSize(f.GetPointSize() - 1);
    t->SetFont(f);
    cell->Add(t, 0, wxTOP, 4);
    row_->Add(cell, 0, wxRIGHT, 18);
    return control;
  }
  wxWindow* parent() const { return parent_; }

 private:
  wxWindow* parent_;
  wxColour fg_;
  wxBoxSizer* row_;
};

// A tab strip of text buttons for showing the notebook: the chosen tab's button is toggled.
class TabRow : public wxPanel, public NotebookControlInterface {
 public:
  explicit TabRow(wxWindow* parent) : wxPanel(parent, wxID_ANY) { SetSizer(new wxBoxSizer(wxHORIZONTAL)); }
  // Only moves the toggle and does not call the listener, so the notebook can call it without
  // starting a loop. An index that matches no button, such as -1, leaves the whole strip
  // untoggled.
  void SelectTab(int index) override {
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->SetToggled(int(i) == index);
  }
  void AddTab(const wxString& label) override {
    auto* b = new TextualButton(this, wxID_ANY, label, wxString(), 0);
    // Taken before the button is stored, so the first tab gets 0. The handler captures this number
    // by value, which ties the button to its place: tabs can be appended, but removing or
    // reordering them would make the numbers wrong.
    const int index = int(buttons.size());
    b->SetClickWhenToggled(true);
    // The strip marks the tab first and then tells the listener. Until SetListener has been called
    // there is no listener, and a click only moves the toggle.
    b->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) {
      SelectTab(index);
      if (listener) listener->SetSelection(index);
    });
    buttons.push_back(b);
    GetSizer()->Add(b, 0, wxRIGHT, 2);
    Layout();
  }
  void SetListener(NotebookInterface* l) override { listener = l; }

 private:
  // In tab order, so that the position is the tab index. The buttons are children of this panel,
  // which deletes them.
  std::vector<BaseButton*> buttons;
  NotebookInterface* listener = nullptr;
};

// Puts a button into one of the looks the gallery shows: 0 idle, 1 hover, 2 toggled, 3 pressed
// (pointer inside, pushed), 4 disabled, 5 highlighted.
template <class B>
B* InState(B* b, int look) {
  // Look 3 passes both of the first two tests, so pressed is hover plus toggled; look 0 passes
  // none and leaves the button as built. The tests run at run time, so a class used here must have
  // all four methods even if a row does not ask for that look.
  if (look == 1 || look == 3) b->UpdateState(true);
  if (look == 2 || look == 3) b->SetToggled(true);
  if (look == 4) b->Enable(false);
  if (look == 5) b->SetHighlighted(true);
  return b;
}
// Indexed by the same look numbers as InState, so the two must change together.
const char* const kStateNames[6] = {"idle", "hover", "toggled", "pressed", "disabled", "highlighted"};

wxBitmap Text(const wxString& s, const wxColour& c, bool bold, double pt, bool rotate = false) {
  // Two of the spacing values differ for rotated text. TextBitmap draws the text level in either
  // case, and the bitmap is turned afterwards.
  TextBitmap t(s, c, *wxNORMAL_FONT, bold, rotate ? 0 : 4, pt, 5, rotate ? 5 : 6, rotate);
  wxBitmap b = t.GetBitmap();
  if (rotate) TextBitmap::RotateCounterClockwise(b);
  return b;
}

// Fills the warm panel's single row. The looks toggled and highlighted are left out here.
void BuildWarm(wxPanel* warm, wxSizer* ws) {
  Row r(warm, ws, "Dialog buttons, light", wxColour(80, 80, 80));
  r.Cell(new DialogButton(warm, wxID_OK, "OK", "", 1), "OK (default)");
  // Cell places the button and returns it, then InState changes its look. The same number picks
  // the state name and the state, so caption and picture cannot drift apart.
  for (int look : {0, 1, 3, 4}) InState(r.Cell(new DialogButton(warm, wxID_CANCEL, "Cancel", "", 1), kStateNames[look]), look);
}

// Each block below makes one section, and the order of the blocks is the order of the rows from
// top to bottom. Some blocks also add rows to the light column, which keeps its own order. The
// sizers are not yet attached to their panels; main does that once the rows are in.
void Build(wxPanel* dark, wxSizer* ds, wxPanel* light, wxSizer* ls) {
  {
    Row r(dark, ds, "Text bitmaps", kCaption);
    r.Cell(new BaseButton(dark, wxID_ANY, Text("Cancel", wxColour(163, 163, 163), false, 10.5), wxDefaultPosition,
                          wxDefaultSize),
           "10.5 pt");
    r.Cell(new BaseButton(dark, wxID_ANY, Text("OK", wxColour(163, 163, 163), true, 10.5), wxDefaultPosition,
                          wxDefaultSize),
           "bold");
    r.Cell(new BaseButton(dark, wxID_ANY, Text("Settings", wxColour(178, 172, 172), false, 9.5), wxDefaultPosition,
                          wxDefaultSize),
           "9.5 pt");
    r.Cell(new BaseButton(dark, wxID_ANY, Text("Tab", wxColour(223, 223, 223), true, 8.5, true), wxDefaultPosition,
                          wxDefaultSize),
           "rotated");
  }
  {
    Row r(dark, ds, "Check box", kCaption);
    r.Cell(new CheckBox(dark, wxID_ANY, "Preview", false), "off");
    r.Cell(new CheckBox(dark, wxID_ANY, "Preview", false), "on")->SetValue(true);
    r.Cell(new CheckBox(dark, wxID_ANY, "Label first", true), "label first")->SetValue(true);
    r.Cell(new CheckBox(dark, wxID_ANY, "Disabled", false), "disabled")->Enable(false);
    CheckBox* dc = r.Cell(new CheckBox(dark, wxID_ANY, "Disabled", false), "disabled, on");
    dc->SetValue(true);
    dc->Enable(false);
  }
  {
    Row r(dark, ds, "Radio button bar", kCaption);
    // The bar is given a count beside plain arrays, so icons, selected icons and tips need three
    // entries each, in the same segment order.
    const wxBitmap icons[3] = {wxBitmap(galleryart::layoutSingle), wxBitmap(galleryart::layoutSplit),
                               wxBitmap(galleryart::layoutStacked)};
    const wxBitmap on[3] = {wxBitmap(galleryart::layoutSingleOn), wxBitmap(galleryart::layoutSplitOn),
                            wxBitmap(galleryart::layoutStackedOn)};
    wxArrayString tips;
    tips.Add("Single");
    tips.Add("Split");
    tips.Add("Stacked");
    r.Cell(new RadioButtonBar(dark, wxID_ANY, 3, icons, on, tips), "first selected");
    RadioButtonBar* hover = r.Cell(new RadioButtonBar(dark, wxID_ANY, 3, icons, on, tips), "hover on 3");
    // Segments count from 0, so 2 is the third one, called 3 in the caption.
    hover->SetHoverSegment(2);
    RadioButtonBar* sel = r.Cell(new RadioButtonBar(dark, wxID_ANY, 3, icons, on, tips), "hover on selected");
    sel->SetSelection(1);
    sel->SetHoverSegment(1);
    RadioButtonBar* pressed = r.Cell(new RadioButtonBar(dark, wxID_ANY, 3, icons, on, tips), "3 pressed");
    // The pressed look needs the pointer on the same segment as the press, hence both calls with
    // segment 2.
    pressed->SetPressedSegment(2, false);
    pressed->SetHoverSegment(2);
    const wxBitmap b2[2] = {wxBitmap(galleryart::browserShown), wxBitmap(galleryart::browserHidden)};
    const wxBitmap b2on[2] = {wxBitmap(galleryart::browserShownOn), wxBitmap(galleryart::browserHiddenOn)};
    wxArrayString t2;
    t2.Add("Show");
    t2.Add("Hide");
    r.Cell(new RadioButtonBar(dark, wxID_ANY, 2, b2, b2on, t2), "two segments")->SetSelection(1);
  }
  {
    Row r(dark, ds, "Tool-bar buttons", kCaption);
    const char* const* icons[4][2] = {{galleryart::toolArrow, galleryart::toolArrowHi},
                                      {galleryart::toolLoupe, galleryart::toolLoupeHi},
                                      {galleryart::toolHand, galleryart::toolHandHi},
                                      {galleryart::toolLight, galleryart::toolLightHi}};
    // This row has its own names instead of kStateNames, because a chosen tool is toggled and
    // highlighted together, a mix that InState does not offer.
    const char* names[6] = {"idle", "hover", "toggled", "pressed", "chosen tool", "disabled"};
    for (int i = 0; i < 6; ++i) {
      // Four icons serve six states: buttons 4 and 5 use the arrow and the loupe again.
      const int k = i % 4;
      auto* b = r.Cell(new ToolBarButton(dark, wxID_ANY, wxBitmap(icons[k][0]), wxBitmap(icons[k][1]), "tool"),
                       names[i]);
      if (i == 1) b->UpdateState(true);
      if (i == 2) b->SetToggled(true);
      if (i == 3) {
        b->SetToggled(true);
        b->UpdateState(true);
      }
      if (i == 4) {
        b->SetToggled(true);
        b->SetHighlighted(true);
      }
      if (i == 5) b->Enable(false);
    }
  }
  {
    Row r(dark, ds, "Twirler", kCaption);
    // Makes a small panel with two check boxes for a twirler. The caller passes the twirler as the
    // parent, so the twirler has to exist first; that is why its cell is made before its content
    // is set. Fitting the panel to its sizer gives it a minimum of at least 170 px in width.
    auto content = [](wxWindow* parent, const wxString& text) {
      auto* p = new wxPanel(parent, wxID_ANY);
      auto* s = new wxBoxSizer(wxVERTICAL);
      s->Add(new CheckBox(p, wxID_ANY, text, false), 0, wxALL, 4);
      s->Add(new CheckBox(p, wxID_ANY, "Second option", false), 0, wxALL, 4);
      s->SetMinSize(wxSize(170, -1));
      p->SetSizerAndFit(s);
      return p;
    };
    Twirler* open = r.Cell(new Twirler(dark, wxID_ANY, 22, 22), "boxed, expanded");
    open->SetContent("Control points", content(open, "Show points"), nullptr, true, true, true);
    Twirler* shut = r.Cell(new Twirler(dark, wxID_ANY, 22, 22), "boxed, collapsed, hover");
    // The text that takes the place of the content while the twirler is collapsed. Like the
    // content, it is a child of the twirler.
    auto* alt = new wxStaticText(shut, wxID_ANY, "3 points hidden");
    alt->SetForegroundColour(wxColour(119, 119, 119));
    shut->SetContent("Control points", content(shut, "Show points"), alt, true, false, true);
    shut->GetHeader()->UpdateState(true);
    Twirler* compact = r.Cell(new Twirler(dark, wxID_ANY, 0), "compact, expanded");
    compact->SetCompactContent("Details", content(compact, "Detail one"), true, true);
    Twirler* compactShut = r.Cell(new Twirler(dark, wxID_ANY, 0), "compact, collapsed");
    compactShut->SetCompactContent("Details", content(compactShut, "Detail one"), true, false);
  }
  {
    Row r(dark, ds, "Separators, grip", kCaption);
    r.Cell(new Separator(dark, wxID_ANY, wxHORIZONTAL, 0, wxDefaultPosition, wxSize(80, 2)), "look 0");
    r.Cell(new Separator(dark, wxID_ANY, wxHORIZONTAL, 2, wxDefaultPosition, wxSize(80, 1)), "look 2 dotted");
    r.Cell(new Separator(dark, wxID_ANY, wxVERTICAL, 0, wxDefaultPosition, wxSize(2, 30)), "vertical 0");
    r.Cell(new SizeButton(dark, wxID_ANY, dark, 0), "dark grip");
  }
  {
    // Sliders at a fixed width, one cell per style and state.
    auto slider = [](wxWindow* parent, int style, const wxString& label, const wxBitmap& icon) {
      // The range is -100 to 100 with a value of 25, so the thumb stands off the middle. The
      // minimum height is read from the finished slider, since the style and icon may change it.
      // Without the minimum width the cell would shrink the slider to its own best width.
      auto* s = new Slider(parent, wxID_ANY, -100, 25, 100, wxDefaultPosition, wxDefaultSize, label, icon, "%",
                           true, 7, style);
      s->SetMinSize(wxSize(210, s->GetBestSize().y));
      return s;
    };
    const wxBitmap icon(galleryart::toolLight);
    Row a(dark, ds, "Slider", kCaption);
    a.Cell(slider(dark, 0, "Brightness", wxNullBitmap), "plain");
    a.Cell(slider(dark, 1, "Row", wxNullBitmap), "single row");
    a.Cell(slider(dark, 2, "Switchable", wxNullBitmap), "check box, on")->SetChecked(true);
    Slider* well = a.Cell(slider(dark, 3, "Tint", wxNullBitmap), "colour well");
    const wxColour tint(200, 90, 40);
    well->SetValue("", 7, &tint);
    // An empty title still takes up the title column, so this row continues the sliders above with
    // its cells in line.
    Row b(dark, ds, "", kCaption);
    b.Cell(slider(dark, 4, "Light", icon), "left icon");
    b.Cell(slider(dark, 5, "", icon), "icon only");
    Slider* side = b.Cell(slider(dark, 6, "Edges", wxNullBitmap), "options side by side");
    side->SetOptionTexts("Soft", "Hard");
    side->SetChecked(true);
    Slider* stacked = b.Cell(slider(dark, 7, "Edges", wxNullBitmap), "options stacked, off");
    stacked->SetOptionTexts("Soft", "Hard");
    Row c(dark, ds, "", kCaption);
    Slider* disabled = c.Cell(slider(dark, 0, "Disabled", wxNullBitmap), "disabled, thumb at default 0");
    disabled->SetDefaultText("0");
    disabled->Enable(false);
    Slider* proposed = c.Cell(slider(dark, 0, "Proposed", wxNullBitmap), "proposed range -60..20");
    proposed->SetProposedRange(true, -60, 20);
    proposed->SetSize(proposed->GetMinSize().x + 1, proposed->GetMinSize().y + 2);
    Slider* ends = c.Cell(slider(dark, 0, "", wxNullBitmap), "end labels, undefined value");
    ends->SetRangeDescriptions(true, "Inside", "Outside");
    ends->SetValue(0, false, false);
    Slider* editing = c.Cell(slider(dark, 0, "Editing", wxNullBitmap), "value box editing");
    editing->SetFocusFromKbd();
  }
  {
    Row r(dark, ds, "Image slider, text", kCaption);
    // A strip with the hue running along x. Dividing by 256 and not by 255 keeps the last column
    // just short of a full turn, which would be the first hue again; column 128 has hue 0.5, a
    // cyan.
    wxImage spectrum(256, 4);
    for (int x = 0; x < 256; ++x)
      for (int y = 0; y < 4; ++y) {
        const wxImage::RGBValue c = wxImage::HSVtoRGB(wxImage::HSVValue(x / 256.0, 0.75, 0.85));
        spectrum.SetRGB(x, y, c.red, c.green, c.blue);
      }
    auto* hue = r.Cell(new ImageSlider(dark, wxID_ANY, wxBitmap(spectrum), 0, 120, 359, wxDefaultPosition,
                                       wxDefaultSize, "Hue", wxNullBitmap, "", false, 7),
                       "image slider");
    hue->SetMinSize(wxSize(210, hue->GetBestSize().y));
    r.Cell(new TextCtrl(dark, wxID_ANY, "Text field", 0, wxDefaultPosition, wxSize(120, 20), 0), "text field");
    r.Cell(new TextCtrl(dark, wxID_ANY, "Selected", 0, wxDefaultPosition, wxSize(120, 20), 0),
           "focused by Tab")
        ->SetFocusFromKbd();
    r.Cell(new TextCtrl(dark, wxID_ANY, "centred", 0, wxDefaultPosition, wxSize(120, 20), EDITTEXT_ALIGN_CENTRE),
           "centred, caret")
        ->SetFocus();
    wxImage picture(40, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 40; ++x) picture.SetRGB(x, y, 60 + x * 4, 70 + y * 6, 150);
    auto* image = r.Cell(new ImagePanel(dark, wxID_ANY, picture, picture.Mirror(), wxDefaultPosition,
                                        wxSize(56, 24)),
                         "image panel");
    image->SetBackgroundColour(kDark);
  }
  {
    Row r(dark, ds, "Colour buttons", kCaption);
    r.Cell(new ColourButton(dark, wxID_ANY, wxColour(127, 127, 127), wxDefaultPosition, wxSize(20, 10)), "grey");
    r.Cell(new ColourButton(dark, wxID_ANY, wxColour(214, 120, 40), wxDefaultPosition, wxSize(20, 10)), "orange");
    ExtColor cmyk{{40, 110, 200, 0}, {205, 140, 255, 235}, 1};
    r.Cell(new ColourButton(dark, wxID_ANY, cmyk, wxDefaultPosition, wxSize(20, 10)), "from CMYK");
    r.Cell(new ColourButton(dark, wxID_ANY, wxColour(90, 170, 90), wxDefaultPosition, wxSize(20, 10)), "disabled")
        ->Enable(false);
  }
  {
    Row r(dark, ds, "Iconic buttons", kCaption);
    for (int look : {0, 1, 2, 3, 4})
      InState(r.Cell(new IconicButton(dark, wxID_ANY, galleryart::dropper0, galleryart::dropper1,
                                      galleryart::dropper2, galleryart::dropper3, "Pick"),
                     kStateNames[look]),
              look);
  }
  {
    Row r(dark, ds, "Big iconic buttons", kCaption);
    for (int look : {0, 1, 2, 3, 4})
      InState(r.Cell(new BigIconicButton(dark, wxID_ANY, galleryart::addPoint, galleryart::addPointHover,
                                         galleryart::addPointDisabled, "Add", 0),
                     kStateNames[look]),
              look);
    r.Cell(new BigIconicButton(dark, wxID_ANY, galleryart::removePoint, galleryart::removePointDisabled, "Remove",
                               true),
           "compact");
    InState(r.Cell(new BigIconicButton(dark, wxID_ANY, galleryart::removePoint, galleryart::removePointDisabled,
                                       "Remove", true),
                   "compact, disabled"),
            4);
    r.Cell(new BigIconicButton(dark, wxID_ANY, galleryart::swatchImage, galleryart::swatchMask, nullptr, nullptr,
                               nullptr, nullptr, "Swatch"),
           "image and mask");
  }
  {
    Row r(dark, ds, "Dialog buttons", kCaption);
    r.Cell(new DialogButton(dark, wxID_OK, "OK", "", 0), "OK (default)");
    for (int look : {0, 1, 3, 4})
      InState(r.Cell(new DialogButton(dark, wxID_CANCEL, "Cancel", "", 0), kStateNames[look]), look);
    r.Cell(new DialogButton(dark, wxID_OK, "OK", "", 2), "small, OK");
    InState(r.Cell(new DialogButton(dark, wxID_CANCEL, "Close", "", 2), "small, hover"), 1);
  }
  {
    Row r(dark, ds, "Text buttons", kCaption);
    for (int look : {0, 1, 3, 4})
      InState(r.Cell(new TextualButton(dark, wxID_ANY, "Reset", "", 0), kStateNames[look]), look);
    for (int look : {0, 1}) InState(r.Cell(new TextualButton(dark, wxID_ANY, "Delete point", "", 1), look ? "tall, hover" : "tall"), look);
  }
  {
    Row r(dark, ds, "Notebook", kCaption);
    // Cell takes one control, while the notebook and its tab strip are two windows side by side in
    // the tree, so a holder panel wraps them.
    auto* holder = new wxPanel(dark, wxID_ANY);
    auto* hs = new wxBoxSizer(wxVERTICAL);
    auto* tabs = new TabRow(holder);
    // The strip is passed to the notebook, so it has to be made first. Both know each other only
    // through the two interfaces, which is what lets this simple TabRow stand in for the kit's own
    // tab controls.
    auto* book = new Notebook(holder, tabs, wxID_ANY);
    for (const char* page : {"Tone", "Colour", "Detail"}) {
      auto* p = new wxPanel(book, wxID_ANY);
      auto* ps = new wxBoxSizer(wxVERTICAL);
      ps->Add(new CheckBox(p, wxID_ANY, wxString("Options of ") + page, false), 0, wxALL, 6);
      p->SetSizer(ps);
      book->AddPage(p, page, false);
    }
    // The pages are added unselected and the choice is made once they are in. Pages count from 0,
    // so this is Colour.
    book->SelectPage(1);
    hs->Add(tabs, 0);
    hs->Add(book, 0, wxEXPAND | wxTOP, 4);
    holder->SetSizer(hs);
    r.Cell(holder, "second page chosen");
  }
  {
    Row r(dark, ds, "Scroll bars", kCaption);
    // Sets the bar up completely before it enters the row. No layout has run yet, so the bar gets
    // its size by hand. The thumb is placed next, and only then does the motion event come,
    // because what lies under the pointer depends on both.
    auto bar = [&](ScrollBar* b, const wxString& name, int position, const wxPoint& hover) {
      b->SetMinSize(wxSize(b->GetMinSize().x, 110));
      b->SetSize(b->GetMinSize());
      b->SetThumbPosition(position, false);
      // wxDefaultPosition serves as the mark for no pointer. Otherwise a made-up motion event goes
      // straight to the bar's handler, so the real pointer plays no part in the picture.
      if (hover != wxDefaultPosition) {
        wxMouseEvent ev(wxEVT_MOTION);
        ev.SetPosition(hover);
        b->GetEventHandler()->ProcessEvent(ev);
      }
      r.Cell(b, name);
    };
    bar(new ScrollBarDark(dark, wxID_ANY, 200, 20), "top", 0, wxDefaultPosition);
    bar(new ScrollBarDark(dark, wxID_ANY, 200, 20), "middle, hover", 90, wxPoint(8, 50));
    // The range is 60 instead of 200 with the same page of 20, so the visible share grows from a
    // tenth to a third and the thumb gets longer.
    bar(new ScrollBarDark(dark, wxID_ANY, 60, 20), "long thumb", 40, wxDefaultPosition);
  }
  {
    Row r(dark, ds, "Scroll panel, list box", kCaption);
    for (bool tall : {false, true}) {
      auto* sp = new ScrollPanel(dark, 0, false);
      auto* content = new wxPanel(sp, wxID_ANY);
      content->SetBackgroundColour(wxColour(48, 48, 48));
      for (int i = 0; i < 3; ++i) {
        // Stripes at y 6, 36 and 66. The last one ends at 90, inside even the short content of 96.
        auto* stripe = new wxPanel(content, wxID_ANY, wxPoint(6, 6 + 30 * i), wxSize(120, 24));
        stripe->SetBackgroundColour(wxColour(70 + 30 * i, 70, 70));
      }
      // The panel is 100 high, so 240 needs the scroll bar and 96 does not.
      content->SetMinSize(wxSize(140, tall ? 240 : 96));
      sp->SetTargetWindow(content);
      sp->SetMinSize(wxSize(160, 100));
      sp->SetSize(160, 100);
      // Called by hand after the target and the size are both set, since the need for a bar
      // depends on the two heights.
      sp->UpdateVirtualSize();
      r.Cell(sp, tall ? "taller content: bar" : "short content");
    }
    const wxString names[] = {"Point 1", "Point 2", "Point 3", "Point 4"};
    // The list's least size is its best size (22 wide), so it is shown filling a panel, as the
    // dialogs host it.
    auto* holder = new wxPanel(dark, wxID_ANY, wxDefaultPosition, wxSize(140, 80));
    holder->SetMinSize(wxSize(140, 80));
    auto* list = new ListBox(holder, wxID_ANY, wxDefaultPosition, wxSize(140, 80), 4, names);
    list->SetSelection(1);
    // The caption counts on this call adding to the selection made before it and not replacing it.
    list->SetSelection(2);
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(list, 1, wxEXPAND);
    holder->SetSizer(fill);
    r.Cell(holder, "two selected");
  }
  {
    Row r(dark, ds, "Shadow label", kCaption);
    wxImage picture(1, 54);
    // A picture one pixel wide is enough for a shade that changes only from top to bottom. It is
    // as high as the label, 54, and runs from grey 70 down to 70 - 53 / 3 = 53.
    for (int y = 0; y < 54; ++y) picture.SetRGB(0, y, 70 - y / 3, 70 - y / 3, 70 - y / 3);
    wxBitmap icon(16, 16, 24);
    {
      // The inner block ends the life of the DC before the icon is used: a bitmap must not still
      // be selected into a memory DC when it is drawn or copied elsewhere.
      wxMemoryDC dc(icon);
      dc.SetBackground(wxBrush(wxColour(60, 60, 60)));
      dc.Clear();
      dc.SetPen(wxPen(wxColour(200, 200, 200), 2));
      dc.DrawLine(4, 4, 12, 12);
      dc.DrawLine(12, 4, 4, 12);
    }
    auto* named = new ShadowLabel(dark, wxID_ANY, "Soft glow", "Filter", picture, icon, wxColour(158, 158, 158),
                                  wxColour(28, 28, 28), wxPoint(0, -1), wxSize(260, 54));
    named->SetSpacing(5);
    named->SetMinSize(wxSize(260, 54));
    r.Cell(named, "picture, icon, shadow");
    auto* framed = new ShadowLabel(dark, wxID_ANY, "Contrast", "Tone", wxColour(53, 53, 53), wxColour(158, 158, 158),
                                   wxColour(28, 28, 28), wxPoint(0, -1));
    framed->SetMinSize(wxSize(200, 54));
    framed->SetSize(200, 54);
    framed->SetBorder(wxTOP | wxBOTTOM | wxLEFT, wxColour(80, 80, 80), wxColour(20, 20, 20), wxColour(80, 80, 80),
                      wxNullColour);
    r.Cell(framed, "frame");
  }
  {
    // Parent and row are parameters because the three skins are spread over two panels, skin 0 on
    // the dark one and skins 1 and 2 on the light one.
    auto area = [](wxWindow* parent, Row& r, int skin, const wxString& name) {
      auto* inner = new wxPanel(parent, wxID_ANY);
      inner->SetBackgroundColour(skin == 0 ? wxColour(60, 60, 60) : wxColour(200, 200, 200));
      inner->SetMinSize(wxSize(100, 30));
      auto* a = new FoldPanelArea(parent, inner, 10, 9, 9, 6, skin);
      // Takes the minimum straight from the area's sizer and sizes the area to it, so that the
      // Layout call has a real size to share out.
      a->SetMinSize(a->GetSizer()->CalcMin());
      a->SetSize(a->GetMinSize());
      a->Layout();
      r.Cell(a, name);
    };
    Row r(dark, ds, "Fold section area", kCaption);
    area(dark, r, 0, "dark");
    Row r2(light, ls, "Fold section areas", wxColour(80, 80, 80));
    area(light, r2, 1, "palette (flat)");
    area(light, r2, 2, "warm grey");
  }
  {
    Row r(dark, ds, "Top panel, layout text", kCaption);
    auto* top = new TopPanel(dark, wxID_ANY);
    top->SetMinSize(wxSize(240, 24));
    r.Cell(top, "top panel");
    r.Cell(new StaticLayoutText(dark, wxID_ANY, "Brightness", wxColour(163, 163, 163)), "layout text");
    r.Cell(new StaticLayoutText(dark, wxID_ANY, "Opacity", wxColour(220, 220, 220), wxDefaultPosition,
                                wxDefaultSize, true),
           "with descent");
  }
  {
    // Button rows: the main dialog's (39 px), the message box's (34 px), the small one (34 px).
    static std::vector<std::unique_ptr<DialogButtonDesc>> descs;
    auto row = [&](std::initializer_list<DialogButtonDesc> list, int flags) {
      DialogButtonDescMap map;
      for (const DialogButtonDesc& d : list) {
        // The descriptions in the braces live only as long as the call, so each is copied to the
        // heap before its address goes into the map. The map is keyed by kind: a second entry of
        // the same kind in one row would replace the first.
        descs.push_back(std::make_unique<DialogButtonDesc>(d));
        map[d.kind] = descs.back().get();
      }
      auto* p = new DialogButtonPanel(dark, map, flags);
      // Widens the row to 560 as in a dialog, but keeps the height the panel has chosen for its
      // flags.
      p->SetMinSize(wxSize(560, p->GetMinSize().y));
      return p;
    };
    Row r(dark, ds, "Dialog button rows", kCaption);
    r.Cell(row({{kDlgHelp, wxID_HELP, "Help", "", true},
                {kDlgBrush, 2001, "Brush", "", true},
                {kDlgCancel, wxID_CANCEL, "Cancel", "", true},
                {kDlgOK, wxID_OK, "OK", "", true},
                {kDlgSizeGrip, wxID_ANY, "", "", true}},
               0),
           "flags 0: help, brush | cancel, OK, grip");
    Row r2(dark, ds, "", kCaption);
    r2.Cell(row({{kDlgNotAgain, wxID_ANY, "Do not show again", "", true},
                 {kDlgYes, wxID_YES, "Yes", "", true},
                 {kDlgNo, wxID_NO, "No", "", true}},
                2),
            "flags 2: check box, Yes (default), No");
    Row r3(dark, ds, "", kCaption);
    r3.Cell(row({{kDlgPrev, 2002, "<", "", true},
                 {kDlgPrevNextText, wxID_ANY, "Slot 2 of 5", "", true},
                 {kDlgNext, 2003, ">", "", true},
                 {kDlgClose, wxID_CLOSE, "Close", "", true}},
                1),
            "flags 1: Prev, text, Next, Close");
  }
  {
    Row r(dark, ds, "Tab strips", kCaption);
    auto* centred = new CenteredTabControl(dark, wxID_ANY);
    for (const char* l : {"Tone", "Colour", "Detail"}) centred->AddTab(l);
    centred->SetMinSize(wxSize(346, 19));
    // The size has to be real before the motion event below, because the tab under x 260 is found
    // from the present width. The sizers would set it only later.
    centred->SetSize(346, 19);
    centred->SelectTab(1);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(260, 9));
    centred->GetEventHandler()->ProcessEvent(move);
    r.Cell(centred, "centred: Colour selected, Detail hovered");
    // The strips stretch in their holders as in a dialog; their own minimum is their tabs' height.
    auto strip = [&](int height, std::initializer_list<const char*> before, int select, bool disable) {
      auto* holder = new wxPanel(dark, wxID_ANY);
      holder->SetMinSize(wxSize(30, height));
      auto* s = new RoundEdgeControl(holder, 1014, wxDefaultPosition, wxSize(30, height), wxVERTICAL);
      auto* hs = new wxBoxSizer(wxVERTICAL);
      hs->Add(s, 1, wxEXPAND);
      holder->SetSizer(hs);
      for (const char* l : before) s->AddTab(l);
      s->AddSpacer();
      s->AddTab("Favourites");
      // The spacer takes up an index too. In the strip with All 0 and Tone 1 the spacer is 2, so
      // the last tab, Favourites, is 3.
      s->SelectTab(select);
      // Index 2 is Tone only in the long strip (All 0, Colour 1, Tone 2). A strip with other tabs
      // before it would need another index.
      if (disable) s->SetTab(2, "Tone", false);
      return holder;
    };
    r.Cell(strip(420, {"All", "Colour", "Tone", "Light", "Stylize"}, 0, true), "vertical: Tone disabled, spacer, last tab");
    r.Cell(strip(220, {"All", "Tone"}, 3, false), "last tab selected");
    Row r2(light, ls, "Round-edge notebook", wxColour(80, 80, 80));
    auto* book = new RoundEdgeNotebookPanel(light, wxID_ANY, 0);
    for (const char* l : {"General", "Preview", "Language"}) {
      auto* page = new wxPanel(book, wxID_ANY);
      page->SetBackgroundColour(wxColour(219, 219, 219));
      page->SetMinSize(wxSize(300, 60));
      // The page is chosen while it is added, by comparing its label; the other two pass false.
      book->AddPage(page, l, wxString(l) == "Preview");
    }
    book->SetMinSize(wxSize(420, 110));
    // Sized before the two layout calls, which have to work from the size the book will have in
    // the picture.
    book->SetSize(420, 110);
    book->Layout();
    book->LayoutNotebook();
    r2.Cell(book, "tabs on top, Preview selected");
  }
  {
    // Fold panels: a filled section of sliders' stand-ins, one with both icons, and a folded one.
    auto filler = [](wxWindow* parent, int h, const wxColour& c) {
      auto* w = new wxPanel(parent, wxID_ANY);
      w->SetBackgroundColour(c);
      // A bare panel has no useful size of its own, so the minimum gives the section its height h.
      w->SetMinSize(wxSize(180, h));
      return w;
    };
    // An XPM picture one pixel wide and eight high, with one colour per row. The shades fall in
    // steps of 6 from 5A to 30 in hexadecimal. It is static so that the pointer given to the
    // section stays good after Build returns.
    static const char* const gradient[] = {"1 8 8 1",     "0 c #5A5A5A", "1 c #545454", "2 c #4E4E4E",
                                           "3 c #484848", "4 c #424242", "5 c #3C3C3C", "6 c #363636",
                                           "7 c #303030", "0",           "1",           "2",
                                           "3",           "4",           "5",           "6",
                                           "7"};
    Row r(dark, ds, "Fold panel", kCaption);
    auto* fp = new FoldPanel(dark, 0, true);
    fp->AddSectionXpm("", filler(dark, 30, wxColour(60, 60, 60)), false, nullptr, gradient, false);
    fp->CreateSection("Tonality", filler(dark, 40, wxColour(60, 60, 60)), true, 7, 7, 7, 7, nullptr, nullptr, false,
                      true, true, "Effect on/off", "Reset", "tone");
    fp->AddSection("Details", filler(dark, 40, wxColour(60, 60, 60)), true, 7);
    fp->ExpandSection(nullptr, true);
    // Twelve pixels more than the sections need, so that the filler below them is in the picture.
    // Making this the minimum size keeps the extra when the rows are laid out.
    fp->SetSize(280, fp->GetMinSize().y + 12);
    fp->SetMinSize(fp->GetSize());
    // Added after the other sections were expanded, because the next two calls act on the last
    // section. Another section added in between would be folded and switched off in its place.
    fp->CreateSection("Folded", filler(dark, 40, wxColour(60, 60, 60)), true, 7, 7, 7, 7, nullptr, nullptr, false,
                      true, false, "", "", "folded");
    fp->ExpandLastSection(false);
    fp->GetLastHeader()->SetEffectOn(false);
    // Sized again, since the added section has changed the height the panel needs.
    fp->SetSize(280, fp->GetMinSize().y + 12);
    fp->SetMinSize(fp->GetSize());
    r.Cell(fp, "dark: gradient, icons, folded; filler below");
    Row r2(light, ls, "Fold panel, palette", wxColour(80, 80, 80));
    auto* pp = new FoldPanel(light, 1, true);
    pp->CreateSection("Tone and colour", filler(light, 36, wxColour(225, 225, 223)), true, 10, 8, 8, 5, nullptr,
                      nullptr, false, false, false, "", "", "");
    pp->CreateSection("Soft glow", filler(light, 36, wxColour(225, 225, 223)), true, 10, 8, 8, 5, nullptr, nullptr,
                      false, false, false, "", "", "");
    // The caption relies on a null section standing for the first one here; the second stays open.
    pp->ExpandSection(nullptr, false);
    pp->SetSize(260, pp->GetMinSize().y + 10);
    pp->SetMinSize(pp->GetSize());
    r2.Cell(pp, "first folded, separator, filler");
    auto* warmPanel = new FoldPanel(light, 2, true);
    warmPanel->AddSection("Warm grey", filler(light, 40, wxColour(200, 192, 192)), true, 9);
    warmPanel->ExpandSection(nullptr, true);
    warmPanel->SetSize(260, warmPanel->GetMinSize().y + 6);
    warmPanel->SetMinSize(warmPanel->GetSize());
    r2.Cell(warmPanel, "warm grey");
  }
  {
    Row r(light, ls, "Scroll bars, palette", wxColour(80, 80, 80));
    // The palette bar is set up in the same order as the dark one: size, thumb, then pointer. In a
    // bar 110 high, y 50 falls on the thumb and y 4 on the arrow at the top.
    auto bar = [&](const wxString& name, int range, int position, const wxPoint& hover) {
      auto* b = new ScrollBarDP(light, wxID_ANY, range, 20);
      b->SetMinSize(wxSize(b->GetMinSize().x, 110));
      b->SetSize(b->GetMinSize());
      b->SetThumbPosition(position, false);
      if (hover != wxDefaultPosition) {
        wxMouseEvent ev(wxEVT_MOTION);
        ev.SetPosition(hover);
        b->GetEventHandler()->ProcessEvent(ev);
      }
      r.Cell(b, name);
    };
    bar("top", 200, 0, wxDefaultPosition);
    bar("thumb hover", 200, 90, wxPoint(6, 50));
    bar("arrow hover", 200, 180, wxPoint(6, 4));
    bar("long thumb", 60, 40, wxDefaultPosition);
  }
  {
    Row r(light, ls, "Light panels", wxColour(80, 80, 80));
    r.Cell(new Separator(light, wxID_ANY, wxHORIZONTAL, 1, wxDefaultPosition, wxSize(80, 2)), "look 1");
    r.Cell(new Separator(light, wxID_ANY, wxHORIZONTAL, 3, wxDefaultPosition, wxSize(80, 2)), "look 3");
    r.Cell(new Separator(light, wxID_ANY, wxHORIZONTAL, 2, wxDefaultPosition, wxSize(80, 1)), "look 2 dotted");
    r.Cell(new SizeButton(light, wxID_ANY, light, 1), "light grip");
    auto* field = r.Cell(new TextCtrl(light, wxID_ANY, "Light field", 0, wxDefaultPosition, wxSize(120, 20), 0),
                         "text field, look 1");
    field->SetLook(1);
  }
  {
    Row r(light, ls, "Title-bar buttons", wxColour(80, 80, 80));
    for (int look : {0, 1, 3, 4})
      InState(r.Cell(new TitleBarButton(light, wxID_ANY, galleryart::titleClose, galleryart::titleCloseHover,
                                        galleryart::titleClosePressed, "Close"),
                     kStateNames[look]),
              look);
    r.Cell(new TitleBarButton(light, wxID_ANY, galleryart::titleMinimise, galleryart::titleMinimiseHover,
                              galleryart::titleMinimisePressed, "Minimise"),
           "minimise");
  }
  {
    Row r(light, ls, "Text buttons, light", wxColour(80, 80, 80));
    for (int look : {0, 1, 4}) InState(r.Cell(new TextualButton(light, wxID_ANY, "Reset", "", 2), kStateNames[look]), look);
    for (int look : {0, 3}) InState(r.Cell(new TextualButton(light, wxID_ANY, "Paint", "", 3), look ? "tall, pressed" : "tall"), look);
    // The only buttons shown with look 5, highlighted.
    for (int look : {0, 1, 5}) InState(r.Cell(new TextualButton(light, wxID_ANY, "Apply", "", 4), kStateNames[look]), look);
  }
}

// The open list of a combo box as the popup draws it: each row through the combo box's own row
// painting, one under the other.
class ListPreview : public wxWindow, public KitPaintable {
 public:
  // The preview is as high as the sum of the rows, measured one by one because rows may differ in
  // height. Which row is highlighted is kept in the combo box's popup and not here, so two
  // previews of one combo box would share it; each preview therefore gets a combo box of its own.
  ListPreview(wxWindow* parent, ComboBox* combo, int width, int highlighted)
      : wxWindow(parent, wxID_ANY), combo_(combo) {
    int h = 0;
    for (unsigned i = 0; i < combo->GetCount(); ++i) h += combo->OnMeasureItem(i);
    combo->GetPopup()->SetHighlighted(highlighted);
    SetMinSize(wxSize(width, h));
    SetSize(width, h);
  }
  // Measures the rows again with the same call as the constructor, so the rows fill the window
  // exactly as long as the items stay the same. The background goes first, since the item is drawn
  // over it.
  void PaintTo(wxDC& dc) override {
    int y = 0;
    const int w = GetSize().x;
    for (unsigned i = 0; i < combo_->GetCount(); ++i) {
      const wxRect r(0, y, w, combo_->OnMeasureItem(i));
      combo_->OnDrawBackground(dc, r, int(i), 0);
      combo_->OnDrawItem(dc, r, int(i), 0);
      y += r.height;
    }
  }

 private:
  // Not owned. It must stay alive as long as the preview is painted; here both are children of the
  // same panel.
  ComboBox* combo_;
};

// Combo boxes, the tone-curve editor, the histogram display and the gradient strip.
void BuildWidgets3(wxPanel* dark, wxSizer* ds) {
  {
    Row r(dark, ds, "Combo boxes", kCaption);
    wxArrayString zoom;
    for (const char* s : {"Fit", "1:1", "3:1"}) zoom.Add(s);
    for (int look : {0, 3})
      for (int state : {0, 1, 2}) {
        auto* c = r.Cell(new ComboBox(dark, wxID_ANY, "", zoom, look, true),
                         wxString::Format("look %d, %s", look, state == 0 ? "idle" : state == 1 ? "hover" : "disabled"));
        // An index into the items, so the face reads 1:1.
        c->SelectTab(1);
        if (state == 1) {
          // The hover look is reached by a made-up enter event, in place of the real pointer.
          wxMouseEvent enter(wxEVT_ENTER_WINDOW);
          c->GetEventHandler()->ProcessEvent(enter);
        }
        if (state == 2) c->Enable(false);
      }
    auto* caption = r.Cell(new ComboBox(dark, wxID_ANY, "", zoom, 2, true, wxDefaultPosition, wxDefaultSize, "View"),
                           "look 2, caption");
    caption->SelectTab(0);
  }
  {
    Row r(dark, ds, "Combo lists", kCaption);
    wxArrayString items;
    for (const char* s : {"Fit", "1:1", "", "3:1", "Disabled"}) items.Add(s);
    for (int look : {0, 2}) {
      auto* c = new ComboBox(dark, wxID_ANY, "", items, look, true);
      // The indices run over all five entries of the array: 1 is 1:1, 3 is 3:1 and 4 is Disabled.
      c->SetItemEnabled(4, false);
      c->SelectTab(1);
      // Only the preview goes into the row. The combo box is in no sizer, and if it were left
      // visible it would lie over the gallery at its default place.
      c->Hide();
      r.Cell(new ListPreview(dark, c, 110, 3), wxString::Format("look %d, 3:1 under the pointer", look));
    }
    wxArrayString light;
    for (const char* s : {"English", "Deutsch", "Japanese"}) light.Add(s);
    auto* l = new ComboBox(dark, wxID_ANY, "", light, 1, true);
    l->SelectTab(0);
    l->Hide();
    r.Cell(new ListPreview(dark, l, 110, 2), "look 1 (light)");
  }
  {
    Row r(dark, ds, "Iconic combo box", kCaption);
    // The items are given the addresses of these bitmaps. The vector is filled completely before
    // the first address is taken, because growing it would move the bitmaps, and it is static so
    // that they outlive this function.
    static std::vector<wxBitmap> swatches;
    swatches.clear();
    const wxColour tones[3] = {wxColour(214, 150, 60), wxColour(90, 140, 210), wxColour(150, 150, 150)};
    for (const wxColour& c : tones) {
      wxImage img(14, 12);
      // Fills the 14 by 12 swatch with the tone. The four calls after it draw a dark frame one
      // pixel wide over rows 0 and 11 and columns 0 and 13.
      img.SetRGB(wxRect(0, 0, 14, 12), c.Red(), c.Green(), c.Blue());
      img.SetRGB(wxRect(0, 0, 14, 1), 20, 20, 20);
      img.SetRGB(wxRect(0, 11, 14, 1), 20, 20, 20);
      img.SetRGB(wxRect(0, 0, 1, 12), 20, 20, 20);
      img.SetRGB(wxRect(13, 0, 1, 12), 20, 20, 20);
      swatches.emplace_back(img);
    }
    wxArrayString none;
    auto* withImages = r.Cell(new IconicComboBox(dark, wxID_ANY, "", none, 3, true, "tone"), "with images");
    const char* names[3] = {"Warm", "Cool", "Neutral"};
    for (int i = 0; i < 3; ++i) withImages->AppendItem(names[i], names[i], &swatches[size_t(i)]);
    withImages->SelectTab(0);
    // Read only now, so that the best size can take the added items and their pictures into
    // account.
    withImages->SetMinSize(withImages->GetBestSize());
    // A second combo box with the same items, since this one is hidden and only lends its rows,
    // while the one above shows its face.
    auto* list = new IconicComboBox(dark, wxID_ANY, "", none, 3, true, "tone list");
    for (int i = 0; i < 3; ++i) list->AppendItem(names[i], names[i], &swatches[size_t(i)]);
    list->SelectTab(1);
    list->Hide();
    r.Cell(new ListPreview(dark, list, 130, 2), "list with images");
    // The group heads stand among the items and are listed again in labels. They count in the
    // indices: 4 is Grey and the highlighted 2 is Cool.
    wxArrayString grouped, labels;
    for (const char* s : {"@Tones", "Warm", "Cool", "@Mono", "Grey", "Sepia"}) grouped.Add(s);
    labels.Add("@Tones");
    labels.Add("@Mono");
    auto* g = new IconicComboBox(dark, wxID_ANY, "", grouped, 3, true, labels, true, "grouped");
    g->SelectTab(4);
    auto* face = r.Cell(g, "grouped, face");
    face->SetMinSize(face->GetBestSize());
    auto* gl = new IconicComboBox(dark, wxID_ANY, "", grouped, 3, true, labels, true, "grouped list");
    gl->SelectTab(4);
    gl->Hide();
    r.Cell(new ListPreview(dark, gl, 150, 2), "grouped list");
  }
  {
    Row r(dark, ds, "Tone-curve editor", kCaption);
    // Builds one editor per cell. The four valid points have rising x, from 0 to 160, across the
    // full width of the control. The vertical case changes only the kind of the second point,
    // which is also the one selected there.
    auto curve = [&](const wxString& name, int selected, bool vertical, bool invalid) {
      auto* s = r.Cell(new SplineControl(dark, wxID_ANY, wxDefaultPosition, wxSize(160, 160)), name);
      s->AddChannel("luminance");
      SplineCurve* c = s->GetCurrentChannel();
      if (!invalid) {
        c->AddPoint(1, true, false, 0, 160);
        c->AddPoint(vertical ? 2 : 1, true, false, 60, 80);
        c->AddPoint(1, true, false, 110, 30);
        c->AddPoint(3, true, false, 160, 0);
      } else {
        // Both points have x 40, so no curve can be drawn as a function of x. This is the case of
        // an editor that has points but no curve to show.
        c->AddPoint(1, true, false, 40, 100);
        c->AddPoint(1, true, false, 40, 60);
      }
      // Points count from 0, so 1 selects the second, and -1 selects none.
      c->SetSelected(selected);
      // Comes last, so that the curve is worked out from the complete set of points.
      s->Recompute();
    };
    curve("four points", -1, false, false);
    curve("point selected", 1, false, false);
    curve("vertical point selected", 1, true, false);
    curve("no view (same x)", -1, false, true);
  }
  {
    Row r(dark, ds, "Histogram, gradient", kCaption);
    std::vector<double> lum(256), red(256), green(256), blue(256);
    double sums[4] = {0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
      // A photograph-like spread: a mid-tone hump, warm highlights, a few clipped shadows.
      const double t = i / 255.0;
      // A bell curve around 0.45, near bin 115. A larger factor at the end makes a narrower hump.
      // The extra 0.6 lifts only bins 0 to 3, and the 0.5 for blue below lifts bins 251 to 255.
      lum[i] = std::exp(-(t - 0.45) * (t - 0.45) * 18) + (i < 4 ? 0.6 : 0.0);
      red[i] = std::exp(-(t - 0.55) * (t - 0.55) * 16);
      green[i] = std::exp(-(t - 0.45) * (t - 0.45) * 20);
      blue[i] = std::exp(-(t - 0.35) * (t - 0.35) * 14) + (i > 250 ? 0.5 : 0.0);
      sums[0] += lum[i], sums[1] += red[i], sums[2] += green[i], sums[3] += blue[i];
    }
    // Divides by the totals so that each channel adds up to 1. It needs a second loop because the
    // totals are complete only after the first. They cannot be zero, as the exponentials are
    // positive.
    for (int i = 0; i < 256; ++i) lum[i] /= sums[0], red[i] /= sums[1], green[i] /= sums[2], blue[i] /= sums[3];
    // Four channels of 256 bins, in the same order as the sums: luminance, red, green, blue.
    HistogramRecord rec{4, 256, {lum.data(), red.data(), green.data(), blue.data()}};
    for (bool overlay : {false, true}) {
      auto* h = new HistogramDisplay(dark, wxID_ANY, wxDefaultPosition, wxSize(128, 120), 0, 0, 0, 0);
      h->SetBackgroundColour(wxColour(41, 41, 41));
      h->SetValue("histogram", 12, &rec);
      if (overlay) {
        // The overlay is switched on as a user would do it, by a click inside the display. It is
        // sent after the data has been set.
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(wxPoint(60, 40));
        h->GetEventHandler()->ProcessEvent(click);
      }
      r.Cell(h, overlay ? "colour overlay" : "luminance, read-outs");
    }
    const struct {
      wxColour start, end;
    } ramps[] = {{wxColour(0, 0, 0), wxColour(255, 255, 255)}, {wxColour(40, 90, 200), wxColour(250, 200, 60)},
                 {wxColour(200, 40, 40), wxColour(40, 200, 200)}};
    for (const auto& ramp : ramps) {
      // A strip of the same 256 by 4 size as the hue strip, made by the kit's own Gradient between
      // two end colours.
      Gradient g(ramp.start, ramp.end, wxRect(0, 0, 256, 4));
      auto* s = r.Cell(new ImageSlider(dark, wxID_ANY, *g.GetBitmap(), 0, 50, 100, wxDefaultPosition, wxDefaultSize,
                                       "Tone", wxNullBitmap, "", false, 7),
                       "gradient shaft");
      s->SetMinSize(wxSize(180, s->GetBestSize().y));
    }
  }
}

}  // namespace

// Runs straight through without an event loop: starts wxWidgets by hand, builds and paints the
// gallery, paints the message boxes, and shuts down in reverse. Returns 2 for a wrong command
// line, 1 if the toolkit cannot start or a picture cannot be written, and otherwise 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: widget_gallery OUT.png\n");
    return 2;
  }
  const wxString out = wxString::FromUTF8(argv[1]);
  // The application object has to be in place before wxEntryStart. This program has no application
  // macro, so wxWidgets would otherwise not find a GUI application to start.
  wxApp::SetInstance(new wxApp());
  int one = 1;
  char name[] = "widget_gallery";
  // wxWidgets sees a command line with only a program name, so the output path is not taken for
  // one of its own arguments. The count is a variable because wxEntryStart takes it by reference.
  char* args[] = {name, nullptr};
  if (!wxEntryStart(one, args)) {
    std::fprintf(stderr, "widget_gallery needs a display (run it under xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  // Nobody watches the gallery being drawn: an assertion ends it with a message.
  pl::test::DialogScript::SetUnattended(true);
  // Put in place before the first window is made and removed after the last one is gone.
  InstallQuietToolkit();
  // Saving as PNG needs its image handler registered.
  wxInitAllImageHandlers();
  // A picture that cannot be written sets this and the run goes on, so the remaining pictures are
  // still tried and the shutdown still happens.
  int rc = 0;
  {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Widget gallery");
    auto* root = new wxPanel(frame, wxID_ANY);
    auto* rs = new wxBoxSizer(wxVERTICAL);
    auto* dark = new wxPanel(root, wxID_ANY);
    dark->SetBackgroundColour(kDark);
    auto* ds = new wxBoxSizer(wxVERTICAL);
    auto* light = new wxPanel(root, wxID_ANY);
    light->SetBackgroundColour(kLight);
    auto* ls = new wxBoxSizer(wxVERTICAL);
    auto* warm = new wxPanel(root, wxID_ANY);
    warm->SetBackgroundColour(kWarm);
    auto* ws = new wxBoxSizer(wxVERTICAL);
    Build(dark, ds, light, ls);
    BuildWarm(warm, ws);
    // Continues the dark column below the rows from Build, as it adds to the same sizer.
    BuildWidgets3(dark, ds);
    // Attached once the columns are filled. From here on the panels own the sizers.
    dark->SetSizer(ds);
    light->SetSizer(ls);
    warm->SetSizer(ws);
    rs->Add(dark, 0, wxEXPAND);
    rs->Add(light, 0, wxEXPAND);
    rs->Add(warm, 0, wxEXPAND);
    root->SetSizer(rs);
    auto* fs = new wxBoxSizer(wxVERTICAL);
    fs->Add(root, 1, wxEXPAND);
    frame->SetSizerAndFit(fs);
    frame->Show();
    frame->Layout();
    // The gallery may be taller than the screen, which caps the frame: lay the root out at its full
    // size, since it is painted from the windows' places, not from the screen.
    root->SetSize(rs->GetMinSize());
    root->Layout();
    // There is no event loop, so events queued while building are handled here, before anything is
    // measured or painted.
    wxTheApp->ProcessPendingEvents();
    const wxSize size = root->GetSize();
    wxBitmap canvas(size.x, size.y, 24);
    {
      wxMemoryDC dc(canvas);
      // A new bitmap has undefined contents, so spots that no window paints come out black.
      dc.SetBackground(*wxBLACK_BRUSH);
      dc.Clear();
      // The block ends after this, which frees the canvas from the DC before it is converted to an
      // image.
      PaintWindowTree(dc, root, wxPoint(0, 0));
    }
    // Creates missing folders on the way to the output, including parents. The result is not
    // looked at here, as a failure shows up when the picture is saved.
    wxFileName::Mkdir(wxFileName(out).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!canvas.ConvertToImage().SaveFile(out, wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "widget_gallery: cannot write %s\n", argv[1]);
      rc = 1;
    }
    // The message box in a few styles, each to its own picture beside the gallery.
    Localizer::Create("en", "us", true);
    Localizer::LoadText(std::string(kButtonTexts), std::string("@CommonCtrl"));
    const struct {
      int style;
      const char* text;
    } boxes[] = {
        {0, "The filter could not read the image. It was left unchanged."},
        {3, "Applying the filter to a layer of this size may take a while. Apply it anyway?"},
        {5, "Replace the settings of slot 2 with the current ones?"},
        {6, "Name of the quick-save slot:"},
    };
    for (const auto& b : boxes) {
      // Lives on the stack for one turn of the loop, so it is gone before its parent frame is
      // destroyed. Show is used because ShowModal would wait for an answer that does not come.
      MessageDialog box(frame, "Warning", b.text, b.style);
      box.SetText("Portrait, soft");
      box.Show();
      wxTheApp->ProcessPendingEvents();
      const wxSize bs = box.GetClientSize();
      wxBitmap shot(bs.x, bs.y, 24);
      {
        wxMemoryDC dc(shot);
        // Painted at the size of the client area, so the picture holds the box's content without a
        // window frame.
        PaintWindowTree(dc, &box, wxPoint(0, 0));
      }
      // Named by style and not by position in the list, so the four files end in 0, 3, 5 and 6.
      const wxString name = wxFileName(out).GetPathWithSep() + wxString::Format("message_dialog_%d.png", b.style);
      if (!shot.ConvertToImage().SaveFile(name, wxBITMAP_TYPE_PNG)) rc = 1;
      box.Hide();
    }
    Localizer::Destroy();
    // Destroy only marks a top-level window for deletion. Handling the pending events afterwards
    // lets it go while the toolkit is still running.
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  RemoveQuietToolkit();
  wxTheApp->OnExit();
  // Comes last, because it takes down what the calls above it still need.
  wxEntryCleanup();
  return rc;
}
