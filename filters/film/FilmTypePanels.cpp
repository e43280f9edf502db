// The UI descriptions of the film type designer, Film Effects, Cross Balance and Cross Processing.
#include "FilmTypePanels.h"

#include "FilmTypeParams.h"
#include "FilmTypePresets.h"
#include "PointFilter.h"

using namespace tav::point;

namespace tav::film {

namespace {

std::string CentredLabel(const char* name, const char* text) {
  return "<label alignment=\"center\"><textitem name=\"" + std::string(name) + "\" text=\"" + text +
         "\"/></label>";
}

std::string Slider(const IntParam& p) { return RowXml(SliderXml(p)); }

// A slider without a default of its own (the preset or the designer writes the value), labelled
// with the entry's text unless another is given.
std::string SliderNoDefault(const IntParam& p, const char* text = nullptr) {
  // The leading std::string makes the chain concatenate instead of adding pointers. No default is
  // written, so the value shown has to come from the parameter store.
  return RowXml("<slider unit=\"" + std::string(p.unit) + "\"><textitem name=\"" + p.name + "\" text=\"" +
                (text ? text : p.text) + "\"/><minvalue>" + std::to_string(p.minValue) + "</minvalue><maxvalue>" +
                std::to_string(p.maxValue) + "</maxvalue></slider>");
}

// Builds a combo box whose items all carry the one parameter name, so they form the choices of a
// single setting. A null alignment leaves the attribute out altogether.
std::string TextCombo(const char* title, const char* name, std::initializer_list<const char*> items,
                      const char* alignment = nullptr) {
  std::string x = "<combobox title=\"" + std::string(title) + "\"";
  if (alignment) x += " alignment=\"" + std::string(alignment) + "\"";
  x += ">";
  for (const char* i : items) x += "<textitem name=\"" + std::string(name) + "\" text=\"" + i + "\"/>";
  return x + "</combobox>";
}

std::string TwoColumns(const std::string& a, const std::string& b) {
  return "<row><col><control>" + a + "</control></col><col><control>" + b + "</control></col></row>";
}

// Sensitivity and saturation sliders of the six hues, in the panel's order.
std::string HueRows(bool withDefaults, bool centredLabels) {
  // Each row pairs the two parameters of one hue, so both loops below show the hues in the same
  // order. The strings are DesignerParam keys and must match the names PreFilter reads; a renamed
  // parameter has to be changed in both places.
  static const char* const hues[6][2] = {
      {"sensitivityred", "saturationred"},   {"sensitivityyellow", "saturationyellow"},
      {"sensitivitygreen", "saturationgreen"}, {"sensitivitycyan", "saturationcyan"},
      {"sensitivityblue", "saturationblue"}, {"sensitivitymagenta", "saturationmagenta"}};
  auto label = [&](const char* name, const char* key) {
    return RowXml(centredLabels ? CentredLabel(name, key) : LabelXml(name, key));
  };
  std::string x = label("sensitivitylabel", "@tavLU.FilmSimulation.Section1.Label");
  for (int i = 0; i < 6; ++i) {
    // The same entry supplies the slider's range in either form; withDefaults decides only whether
    // it goes through Slider or SliderNoDefault.
    const IntParam& p = DesignerParam(hues[i][0]);
    x += withDefaults ? Slider(p) : SliderNoDefault(p);
  }
  x += label("saturationlabel", "@tavLU.FilmSimulation.Saturation.Label");
  for (int i = 0; i < 6; ++i) {
    const IntParam& p = DesignerParam(hues[i][1]);
    x += withDefaults ? Slider(p) : SliderNoDefault(p);
  }
  return x;
}

// Four items, because UpdateParameter passes a curvesRGB value on to the curve control only when
// it lies in 0..3. A fifth item would need that limit raised.
std::string CurveChannelCombo() {
  return TextCombo("select channel", "curvesRGB",
                   {"@tavLU.FilmSimulation.Section2.Option1", "@tavLU.FilmSimulation.Section2.Option2",
                    "@tavLU.FilmSimulation.Section2.Option3", "@tavLU.FilmSimulation.Section2.Option4"});
}

// The control's name is the prefix of the stored point and curve names (curves.red.curvePointCount
// and so on), and UpdateParameter tests for it, so it can't be renamed here alone.
std::string SplineRow() {
  return RowXml(
      "<splinecontrol name=\"curves\" eyedropperMode=\"viewCoordinates\"><channel name=\"RGB\"/>"
      "<channel name=\"R\"/><channel name=\"G\"/><channel name=\"B\"/></splinecontrol>");
}

// The five items stand against the five grain rows of GrainRowOf, 0 to 4. An added size needs a
// row there as well, or it falls into that function's default.
std::string GrainSizeCombo() {
  return TextCombo("Select Value", "graintype",
                   {"@tavLU.FilmSimulation.Section3.Option1", "@tavLU.FilmSimulation.Section3.Option2",
                    "@tavLU.FilmSimulation.Section3.Option3", "@tavLU.FilmSimulation.Section3.Option4",
                    "@tavLU.FilmSimulation.Section3.Option5"});
}

// saturationKey replaces the label of the grain saturation slider alone; null keeps the text of
// its parameter entry. The three amounts keep their own labels in either case.
std::string GrainAmountRows(const char* saturationKey = nullptr) {
  return SliderNoDefault(DesignerParam("opacityhilights")) + SliderNoDefault(DesignerParam("opacitymidtones")) +
         SliderNoDefault(DesignerParam("opacityshadows")) +
         SliderNoDefault(DesignerParam("grainsaturation"), saturationKey);
}

// The defaults are taken from the designer's parameter table, so the three panels that show these
// sliders agree with what GetDefaultParameters writes.
std::string Protection() {
  return ProtectionPanelXml(DesignerParam(kProtectShadows).defaultValue,
                            DesignerParam(kProtectHighlights).defaultValue);
}

}  // namespace

const std::string& DesignerDescription() {
  // Built once, on the first call, and kept for the life of the process. GetUIDescriptionXML hands
  // out a bare pointer into this string, so it must not become a temporary or be rebuilt later.
  static const std::string xml = [] {
    std::string rows = "<row>";
    for (const char* b : {"savebutton", "savebutton2", "loadbutton", "loadbutton2", "dummybutton"}) {
      // The caption is the first four letters plus a trailing 2 if the name has one: savebutton2
      // gives save2, loadbutton gives load. The dummy button is singled out because four letters
      // would cut it to dumm.
      const std::string text = std::string(b) == "dummybutton" ? "dummy"
                               : std::string(b).substr(0, 4) + (std::string(b).back() == '2' ? "2" : "");
      rows += "<col><control><button><textitem name=\"" + std::string(b) + "\" text=\"" + text +
              "\"/></button></control></col>";
    }
    rows += "</row>";
    rows += HueRows(true, false);
    rows += RowXml(LabelXml("curveslabel", "Curves"));
    rows += RowXml(CurveChannelCombo());
    rows += SplineRow();
    rows += RowXml(LabelXml("grainlabel", "@tavLU.FilmSimulation.Section3.Label"));
    rows += TwoColumns(LabelXml("popupLabel", "@tavLU.FilmSimulation.Section3.PullDownLabel"), GrainSizeCombo());
    rows += GrainAmountRows();
    rows += SliderNoDefault(DesignerParam("asymmetricgrain"));
    rows += SliderNoDefault(DesignerParam("gammaslider"));
    rows += SliderNoDefault(DesignerParam("saturation"));
    // A copy, so that the lowered bound stays in this panel. Film Effects reads the same entry and
    // keeps the entry's own minimum.
    IntParam contrast = DesignerParam("contrastslider");
    contrast.minValue = 0;  // the designer's shaft starts at 0
    rows += SliderNoDefault(contrast);
    rows += Protection();
    return DescriptionXml("Filmtype_Designer", rows);
  }();
  return xml;
}

const std::string& FilmEffectsDescription() {
  static const std::string xml = [] {
    std::string combo = "<combobox title=\"Select Value\" alignment=\"Center\">";
    // The items follow the order of kFilmPresets, so reordering that table also reorders the
    // choices in the panel.
    for (const FilmPreset& p : kFilmPresets)
      combo += "<textitem name=\"filmtypecombobox\" text=\"" + std::string(p.name) + "\"/>";
    combo += "</combobox>";
    std::string rows = RowXml(combo);
    rows += Slider(DesignerParam("gammaslider"));
    rows += Slider(DesignerParam("contrastslider"));
    rows += RowXml(LabelXml("leer", ""));
    // These rows are collected apart from the main ones because they go inside the twirler element
    // below. The hue sliders carry no defaults here, since the chosen preset writes their values.
    std::string details = HueRows(false, true);
    details += RowXml(CentredLabel("curveslabel", "@tavLU.FilmSimulation.Section2.Label"));
    details += TwoColumns(LabelXml("popupLabel", "@tavLU.FilmSimulation.Section2.PullDownLabel"), CurveChannelCombo());
    details += SplineRow();
    details += RowXml(CentredLabel("grainlabel", "@tavLU.FilmSimulation.Section3.Label"));
    details += TwoColumns(LabelXml("popupLabel", "@tavLU.FilmSimulation.Section3.PullDownLabel"), GrainSizeCombo());
    details += GrainAmountRows("@tavLU.FilmSimulation.restSection.slider2");
    rows += "<row><twirler name=\"FilmTypeDetails\" title=\"@tavLU.FilmSimulation.Section1.Button1\">" + details +
            "</twirler></row>";
    rows += RowXml(LabelXml("leer", ""));
    rows += Protection();
    return DescriptionXml("Filmtype", rows);
  }();
  return xml;
}

const std::string& CrossBalanceDescription() {
  static const std::string xml = [] {
    std::string combo = "<combobox title=\"Select Value\" alignment=\"center\">";
    // Counts from 1 because the text keys are numbered option1 to option6.
    for (int i = 1; i <= 6; ++i)
      combo += "<textitem name=\"filmtypecombobox\" text=\"@tavLU.CrossBalance.option" + std::to_string(i) + "\"/>";
    combo += "</combobox>";
    std::string rows = RowXml(combo);
    rows += Slider(kCrossBalanceStrength);
    rows += RowXml(LabelXml("leer", ""));
    return DescriptionXml("Filmtype_CrossBal", rows);
  }();
  return xml;
}

const std::string& CrossProcessingDescription() {
  static const std::string xml = [] {
    // Items carry their group's name; the list inserts a header row before each group.
    std::string combo = "<combobox title=\"Select Value\">";
    // Holds the key of the latest header row while the table is walked, so a header must stand
    // before the rows of its group.
    const char* group = "";
    for (const CrossProcessingRow& r : kCrossProcessingRows) {
      // A header yields no item, so an item's place in the combo box differs from its row in the
      // table: with header, A, B, header, C, the row C has index 4 but is the third item written.
      if (r.header) {
        group = r.key;
        continue;
      }
      combo += "<imageitem name=\"filmtypecombobox\" image=\"" + std::string(r.image) + "\" text=\"" + r.key +
               "\" groupname=\"" + group + "\"/>";
    }
    combo += "</combobox>";
    std::string rows = TwoColumns(LabelXml("popupLabel", "@tavLU.CrossProcessing.label"), combo);
    // This slider comes from the filter's own strength entry, not from the designer's table,
    // whereas the protection sliders below use the designer's entries.
    rows += Slider(kCrossProcessingStrength);
    rows += RowXml(LabelXml("leer", ""));
    rows += Protection();
    return DescriptionXml("Filmtype_CrossProc", rows);
  }();
  return xml;
}

}  // namespace tav::film
