// Control points in the main dialog, like a person: over the sample photograph the vignette gets a
// point at full and a point at no opacity through the control-point area's add buttons and two
// presses on the preview; the second point's size and opacity are dragged on its panel; OK. The
// points then stand in the parameters the entry writes into the scripting descriptor, and the
// stand-in editor's scripted run with those texts and a play of its saved descriptor give one image.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "ControlPointArea.h"
#include "ControlPointOverlay.h"
#include "ControlPointParams.h"
#include "DescriptorWriter.h"
#include "DialogMessages.h"
#include "DynamicParametersHostIPM.h"
#include "FilterGeometry.h"
#include "FilterPanel.h"
#include "FilterThreadManager.h"
#include "IPMFilterRegistry.h"
#include "Preview.h"
#include "PreviewBufferFiltered.h"
#include "Slider.h"
#include "VUROzizDialog.h"
#include "DialogStart.h"
#include "standin/engine/host.h"
#include "standin/handles.h"
#include "standin/image_io.h"
#include "TestProcess.h"

namespace {

using namespace standin;

const wxString F = "lup3::Vignette";

using tavtest::Env;

std::string Photo() { return Env("TAV_SOURCE_DIR") + "/resources/samples/chelsea.png"; }

void Pump() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->Yield(true);
}

// The default bound only ends a run that went wrong: a loaded machine may take seconds.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
    wxMilliSleep(5);
  }
  return true;
}

// The real pointer, moved and pressed through the display's input extension.
class Person {
 public:
  // Until the display reports the pointer there (the move is sent again every second): a round
  // trip, so a press sent next cannot overtake what the windows asked of the display before.
  bool MoveTo(wxWindow* w, const wxPoint& client) {
    const wxPoint screen = w->ClientToScreen(client);
    auto resend = std::chrono::steady_clock::now();
    const bool there = PumpUntil([&] {
      if (wxGetMousePosition() == screen) return true;
      if (std::chrono::steady_clock::now() >= resend) {
        sim_.MouseMove(screen);
        resend = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      }
      return false;
    }, 30000);
    if (!there)
      ADD_FAILURE() << "pointer at " << wxGetMousePosition().x << "," << wxGetMousePosition().y << " not at " << screen.x
                    << "," << screen.y << " (" << w->GetName() << " at " << w->GetScreenPosition().x << ","
                    << w->GetScreenPosition().y << " size " << w->GetSize().x << "x" << w->GetSize().y << ")";
    return there;
  }
  bool Click(wxWindow* w, const wxPoint& client) {
    if (!MoveTo(w, client)) return false;
    sim_.MouseClick();
    Pump();
    PumpUntil([] { return false; }, 60);
    return true;
  }
  bool Drag(wxWindow* w, const wxPoint& from, const wxPoint& to) {
    if (!MoveTo(w, from)) return false;
    sim_.MouseDown();
    PumpUntil([] { return false; }, 60);
    for (int step = 1; step <= 8; ++step) {
      const wxPoint p(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8);
      MoveTo(w, p);
      PumpUntil([] { return false; }, 20);
    }
    sim_.MouseUp();
    PumpUntil([] { return false; }, 60);
    return true;
  }

 private:
  wxUIActionSimulator sim_;
};

// The parameter texts as the entry hands them to the host's descriptor.
class TextWriter : public DescriptorWriter {
 public:
  std::vector<std::string> texts;

 protected:
  void PutItem(uint32_t, const unsigned char* item) override {
    texts.emplace_back(reinterpret_cast<const char*>(item + 1), size_t(item[0]) - 1);
  }
};

int Tavhost(std::vector<std::string> args) {
  args.insert(args.end(), {"--plugins", Env("TAV_PLUGINS_DIR")});
  return tavtest::RunHost(args, "/dev/null", "/dev/null").code;
}

bool Snap(wxWindow* w, const std::string& name) {
  const wxString dir = wxString::FromUTF8(Env("TAV_BINARY_DIR").empty() ? "." : Env("TAV_BINARY_DIR")) + "/gallery";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  w->Raise();
  w->Update();
  const wxSize size = w->GetClientSize();
  wxBitmap picture(size.x, size.y, 24);
  {
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
    memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
  }
  return picture.ConvertToImage().SaveFile(dir + "/" + name, wxBITMAP_TYPE_PNG);
}

Document Sample() {
  Document doc = ReadImageFile(Photo());
  return doc;
}

class PointsInTheDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (wxConfigBase* c = wxConfigBase::Get(false)) c->DeleteAll();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    dialogmsg::SetBoxFunction([](wxWindow*, const wxString&, const wxString&, int) { return int(dialogmsg::kOK); });
    char tmpl[] = "/tmp/tav-cp-dialogXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    dialogmsg::SetBoxFunction(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::string P(const char* name) const { return dir + "/" + name; }

  void InStart(const dialogtest::StartBody& body) { dialogtest::InStart(Sample(), body); }

  // Shows the dialog modally and, once its first preview jobs are done, lets act run inside its loop;
  // a dialog act leaves open is cancelled at once, unless it holds an end for a preview job.
  static int RunModal(VUROzizDialog& dialog, const std::function<void()>& act) {
    return dialogtest::RunModal(dialog, act, std::chrono::seconds(0));
  }

  std::string dir;
};

wxPoint ClientOf(Preview* preview, const wxPoint& image) {
  return cpoverlay::ViewPosition(image, preview->GetViewInfo()) + preview->GetImageArea().GetTopLeft();
}

TEST_F(PointsInTheDialog, TwoPointsPlacedAndEditedLikeAPersonReachTheDescriptorAndTheScriptedRun) {
  std::vector<std::string> texts;
  InStart([&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", F, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    ControlPointParams* params = dialog.GetControlPoints();
    ASSERT_TRUE(params);
    PreviewChildObjectList* list = params->GetList(F);
    ASSERT_TRUE(list);
    Preview* preview = dialog.GetPreview();
    const wxSize image(int(GetHostImageSize(record).width), int(GetHostImageSize(record).height));
    const wxPoint a(image.x / 4, image.y / 3), b(image.x * 3 / 5, image.y / 2);
    const int code = RunModal(dialog, [&] {
      Person person;
      // Wholly on the screen (the display has no window manager to place it).
      dialog.SetSize(0, 0, 1200, 960);
      dialog.Layout();
      PumpUntil([] { return false; }, 300);
      PumpUntil([&] { return !dialog.GetThreadManager()->IsBusy(); });
      auto* area = dynamic_cast<VUROzizFilterControlPointArea*>(dialog.FindWindow("ControlPointArea"));
      ASSERT_TRUE(area);
      auto place = [&](const wxString& button, const wxPoint& at) {
        wxWindow* b = area->FindWindow(button);
        if (!b || !b->IsShownOnScreen()) b = area->FindWindow(button + "Small");
        ASSERT_TRUE(b && b->IsShownOnScreen()) << button;
        ASSERT_TRUE(person.Click(b, wxPoint(b->GetSize().x / 2, b->GetSize().y / 2)));
        ASSERT_TRUE(PumpUntil([&] { return !dialog.GetActivePlacementButton().empty(); })) << button;
        const size_t before = list->GetCount();
        ASSERT_TRUE(person.Click(preview, ClientOf(preview, at)));
        ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == before + 1; })) << button;
      };
      place("BtnAddSelectionCP100", a);
      if (HasFatalFailure()) return;
      place("BtnAddSelectionCP0", b);
      if (HasFatalFailure()) return;
      // The second point: selected with a press on its knob, then its size and opacity dragged.
      auto* second = dynamic_cast<PreviewChildGenericControlPoint*>(*std::next(list->begin()));
      ASSERT_TRUE(second);
      ASSERT_TRUE(person.Click(preview, ClientOf(preview, second->GetPosition())));
      ASSERT_TRUE(PumpUntil([&] { return second->IsSelected(); }));
      cpoverlay::Geometry g = second->ComputeGeometry(preview->GetViewInfo());
      const wxPoint origin = preview->GetImageArea().GetTopLeft();
      ASSERT_TRUE(person.Drag(preview, origin + wxPoint(g.sizeThumbCentre, g.py),
                              origin + wxPoint(g.sizeThumbCentre + 25 * g.hx, g.py)));
      g = second->ComputeGeometry(preview->GetViewInfo());
      ASSERT_TRUE(person.Drag(preview, origin + wxPoint(g.rows[0].thumbCentre, g.rows[0].y),
                              origin + wxPoint(g.rows[0].thumbCentre + 40 * g.hx, g.rows[0].y)));
      PumpUntil([&] { return !dialog.GetThreadManager()->IsBusy(); });
      EXPECT_TRUE(Snap(&dialog, "control_points_in_dialog.png"));
      // Ctrl+A on the keyboard selects both points.
      for (PreviewChildObject* o : *list) o->Deselect();
      person.MoveTo(preview, wxPoint(5, 5));
      wxUIActionSimulator keys;
      keys.Char('a', wxMOD_CONTROL);
      EXPECT_TRUE(PumpUntil([&] {
        for (PreviewChildObject* o : *list)
          if (!o->IsSelected()) return false;
        return true;
      })) << "Ctrl+A";
      wxWindow* ok = wxWindow::FindWindowById(5100, &dialog);
      ASSERT_TRUE(ok);
      person.Click(ok, wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2));
      EXPECT_TRUE(PumpUntil([&] { return !dialog.IsModal(); })) << "the dialog still runs after its OK";
    });
    EXPECT_TRUE(code == 5100 || code == 5103) << code;
    EXPECT_EQ(2, store.GetIntValue(F + ".ControlPointCount"));
    EXPECT_EQ(100, store.GetIntValue(F + ".ControlPoint[0].opacity"));
    EXPECT_GT(store.GetIntValue(F + ".ControlPoint[1].opacity"), 0);       // dragged up from 0
    EXPECT_GT(store.GetDoubleValue(F + ".ControlPoint[1].size"), 0.3);     // dragged larger
    EXPECT_EQ(a, store.GetPointValue(F + ".ControlPoint[0].pos"));
    EXPECT_EQ(0, store.GetIntValue(F + ".SliderBaseEffect"));  // the first point was at full opacity
    TextWriter writer;
    store.WriteDescriptor(&writer, false);
    texts = writer.texts;
  });
  // The points stand in the descriptor texts the entry writes.
  std::string joined;
  for (const std::string& t : texts) joined += t + "\n";
  for (const char* name : {"int:lup3::Vignette.ControlPointCount=2", "lup3::Vignette.ControlPoint[0].pos=",
                           "lup3::Vignette.ControlPoint[1].size=", "int:lup3::Vignette.ControlPoint[1].opacity=",
                           "int:lup3::Vignette.SliderBaseEffect=0", "str:lup3::Vignette.ControlPoint[1].type=selection"})
    EXPECT_NE(std::string::npos, joined.find(name)) << name << "\n" << joined;

  // The descriptor the entry would hand the host, played by the stand-in editor, gives the image of
  // a scripted run with the same point texts; and the points changed that image.
  {
    std::ofstream desc(P("dialog.desc"));
    desc << "'p000' TEXT \"str:SelectedFilter=" << F << "\"\n";
    for (size_t i = 0; i < texts.size(); ++i) {
      char key[8];
      std::snprintf(key, sizeof key, "p%03d", int(i + 1));
      desc << "'" << key << "' TEXT \"" << texts[i] << "\"\n";
    }
  }
  std::vector<std::string> run = {"run", Photo(), P("scripted.png"), "--filter", F.ToStdString()};
  for (const std::string& t : texts)
    if (t.find(".ControlPoint") != std::string::npos || t.find(".SliderBaseEffect") != std::string::npos) {
      run.push_back("--param");
      run.push_back(t);
    }
  ASSERT_EQ(0, Tavhost(run));
  ASSERT_EQ(0, Tavhost({"play", Photo(), P("played.png"), "--descriptor", P("dialog.desc")}));
  ASSERT_EQ(0, Tavhost({"run", Photo(), P("plain.png"), "--filter", F.ToStdString()}));
  const Document scripted = ReadImageFile(P("scripted.png"));
  const Document played = ReadImageFile(P("played.png"));
  const Document plain = ReadImageFile(P("plain.png"));
  EXPECT_EQ(scripted.layer.planes, played.layer.planes);
  EXPECT_NE(plain.layer.planes, scripted.layer.planes);
}

// ---------------------------------------------------------------------------------------------
// The preview with points placed shows what OK writes.

template <typename T>
void Collect(wxWindow* root, std::vector<T*>* out) {
  for (wxWindow* child : root->GetChildren()) {
    if (auto* c = dynamic_cast<T*>(child)) out->push_back(c);
    Collect(child, out);
  }
}

// A sample photograph as a document at the given depth, each pixel repeated `repeat` times each way.
Document PhotoDocument(const char* name, int bits, int repeat) {
  const Document read = ReadImageFile(Env("TAV_SOURCE_DIR") + "/resources/samples/" + name);
  Document doc;
  const Image& from = read.layer;
  doc.layer = Image::Make(from.width * repeat, from.height * repeat, bits, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < doc.layer.height; ++y)
      for (int32_t x = 0; x < doc.layer.width; ++x) {
        const uint32_t v = from.planes[size_t(k)].At(x / repeat, y / repeat);
        doc.layer.planes[size_t(k)].Set(x, y, uint16_t(bits == 8 ? v : v * doc.layer.MaxValue() / 255));
      }
  return doc;
}

// The filtered pixels the preview holds ready for the parameters as they are now, copied out:
// per buffer its image rectangle, scale and host samples (plane by plane, row by row).
struct Shown {
  wxRect rect, scaled;
  int scale = 1;
  std::vector<uint16_t> samples;
};

std::vector<Shown> ReadyPixels(Preview* preview) {
  std::vector<Shown> out;
  for (PreviewBuffer* b : preview->GetFilteredBuffers()) {
    if (!b->IsReady() || !b->IsUpToDate()) continue;
    Shown s{b->GetRect(), b->GetScaledRect(), b->GetScale(), {}};
    void* data = nullptr;
    int column = 0, row = 0, plane = 0;
    if (!b->GetRectData(s.rect, s.scale, &data, &column, &row, &plane, false)) continue;
    const int bytes = b->GetBytesPerChannel(false);
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < s.scaled.height; ++y)
        for (int x = 0; x < s.scaled.width; ++x) {
          const uint8_t* p = static_cast<uint8_t*>(data) + int64_t(k) * plane + int64_t(y) * row + int64_t(x) * column;
          uint16_t v = *p;
          if (bytes == 2) std::memcpy(&v, p, 2);
          s.samples.push_back(v);
        }
    out.push_back(std::move(s));
  }
  return out;
}

// How the preview's pixels compare with the written picture: each against the mean of the
// picture's pixels it stands for, on the 0-255 scale.
struct Comparison {
  double mean = 0.0;
  int64_t samples = 0;
};

Comparison Compare(const std::vector<Shown>& shown, const Image& written) {
  double sum = 0.0;
  int64_t n = 0;
  const double max = written.MaxValue();
  for (const Shown& s : shown) {
    size_t i = 0;
    const wxRect& r = s.rect;
    const int f = s.scale;
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < s.scaled.height; ++y)
        for (int x = 0; x < s.scaled.width; ++x, ++i) {
          double area = 0.0;
          int count = 0;
          for (int iy = r.y + y * f; iy < std::min(r.y + (y + 1) * f, written.height); ++iy)
            for (int ix = r.x + x * f; ix < std::min(r.x + (x + 1) * f, written.width); ++ix, ++count)
              area += written.planes[size_t(k)].At(ix, iy);
          if (count == 0) continue;
          sum += std::abs(double(s.samples[i]) - area / count) * 255.0 / max;
          ++n;
        }
  }
  return Comparison{n ? sum / double(n) : 0.0, n};
}

enum class Points { kPlus, kMinus, kTwo };
enum class Zoom { kFit, k100, k300 };

struct PreviewCase {
  const char* filter;
  Points points;
  std::vector<Zoom> zooms;
  const char* photo;
  int bits;
  int repeat;  // each photograph pixel this many times each way
};

std::string Name(const PreviewCase& c) {
  const char* kinds[] = {"O+", "O-", "O+ and O-"};
  return std::string(c.filter) + " " + kinds[int(c.points)] + " " + std::to_string(c.bits) + "-bit x" +
         std::to_string(c.repeat);
}

class PreviewWithPoints : public PointsInTheDialog {
 protected:
  // The dialog over doc at the case's first zoom, then its points placed through the control-point
  // area's operations; at each zoom, once the preview is idle, check(preview, zoom) runs. Then OK.
  // Answers the parameter texts the dialog leaves in the store.
  std::vector<std::string> Run(const Document& doc, const PreviewCase& c,
                               const std::function<void(VUROzizDialog&, Preview*, Zoom)>& check) {
    std::vector<std::string> texts;
    dialogtest::InStart(doc, [&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
      store.SetString("SelectedFilter", c.filter, false);
      VUROzizDialog dialog(nullptr, &store, record, &registry);
      ControlPointParams* params = dialog.GetControlPoints();
      ASSERT_TRUE(params);
      Preview* preview = dialog.GetPreview();
      const wxSize image(int(GetHostImageSize(record).width), int(GetHostImageSize(record).height));
      auto idle = [&] {
        return PumpUntil([&] {
          return !dialog.GetThreadManager()->IsBusy() && dialog.GetThreadManager()->GetQueueLength() == 0;
        }, 120000);
      };
      const int code = RunModal(dialog, [&] {
        dialog.SetSize(0, 0, 1200, 960);
        dialog.Layout();
        ASSERT_TRUE(idle());
        auto zoom = [&](Zoom z) {
          if (z == Zoom::kFit) preview->ZoomToFit();
          if (z == Zoom::k100) preview->SetScaleAndUpdate(1, 1, 1.0);
          if (z == Zoom::k300) preview->SetScaleAndUpdate(3, 1, 1.0);
        };
        // The first zoom's tiles are made and filled before the points are placed.
        zoom(c.zooms.front());
        ASSERT_TRUE(idle());
        // The point on the cup (the middle of the photograph), the second off it.
        const wxPoint a(image.x / 2, image.y / 2), b(image.x / 5, image.y * 4 / 5);
        if (c.points != Points::kMinus) params->AddSelectionControlPoint(c.filter, a, 100);
        if (c.points != Points::kPlus) params->AddSelectionControlPoint(c.filter, c.points == Points::kTwo ? b : a, 0);
        for (Zoom z : c.zooms) {
          zoom(z);
          ASSERT_TRUE(idle());
          check(dialog, preview, z);
          if (HasFatalFailure()) return;
        }
        wxCommandEvent ok(wxEVT_COMMAND_BUTTON_CLICKED, 5100);
        dialog.GetEventHandler()->ProcessEvent(ok);
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsModal(); })) << "the dialog still runs after its OK";
      });
      EXPECT_TRUE(code == 5100 || code == 5103) << code;
      TextWriter writer;
      store.WriteDescriptor(&writer, false);
      texts = writer.texts;
    });
    return texts;
  }

  // The stand-in editor's scripted run of the filter over doc with the dialog's parameter texts.
  Image Render(const Document& doc, const char* filter, const std::vector<std::string>& texts) {
    const std::string in = P("in.png"), out = P("out.png");
    WriteImageFile(in, doc.layer);
    std::vector<std::string> run = {"run", in, out, "--filter", filter};
    const std::string prefix = std::string(filter) + ".";
    for (const std::string& t : texts)
      if (t.find(prefix) != std::string::npos) {
        run.push_back("--param");
        run.push_back(t);
      }
    EXPECT_EQ(0, Tavhost(run));
    return ReadImageFile(out).layer;
  }
};

// Every family once, O+ and O- and two points, at each zoom the preview offers (on a small
// photograph fit is 100 %, so the fit rows use one enlarged), 8 and 16 bits; one large photograph.
// Each zoom is the first of some row: its tiles were there before the points.
// Film Effects is left out at fit: its grain at the preview's reduced scale is not the written
// grain averaged, with or without points.
TEST_F(PreviewWithPoints, TheDialogsPreviewBufferEqualsTheWrittenPictureWithPointsPlaced) {
  const std::vector<Zoom> from100 = {Zoom::k100, Zoom::k300}, from300 = {Zoom::k300, Zoom::k100};
  const PreviewCase cases[] = {
      {"lup3::Colorize", Points::kPlus, from100, "coffee.png", 8, 1},
      {"lup3::Colorize", Points::kPlus, {Zoom::kFit}, "coffee.png", 8, 4},
      {"lup3::Colorize", Points::kTwo, {Zoom::kFit}, "coffee.png", 16, 3},
      {"lup3::FilmEffectsFT", Points::kMinus, from100, "coffee.png", 8, 1},
      {"lup3::FilmEffectsFT", Points::kMinus, from300, "coffee.png", 16, 1},
      {"lup3::Foliage", Points::kTwo, from300, "chelsea.png", 16, 1},
      {"lup3::Vignette", Points::kTwo, from100, "chelsea.png", 8, 1},
      {"lup3::GlamourGlow", Points::kPlus, from300, "chelsea.png", 8, 1},
      {"lup3::DetailStylizer", Points::kMinus, from100, "chelsea.png", 8, 1},
      {"lup3::TonalContrast", Points::kTwo, from300, "chelsea.png", 8, 1},
      {"lup3::Colorize", Points::kPlus, {Zoom::kFit, Zoom::k100}, "coffee.png", 8, 14},  // 8400 x 5600
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(Name(c));
    const Document doc = PhotoDocument(c.photo, c.bits, c.repeat);
    std::vector<std::pair<Zoom, std::vector<Shown>>> shown;
    const std::vector<std::string> texts =
        Run(doc, c, [&](VUROzizDialog&, Preview* preview, Zoom z) { shown.emplace_back(z, ReadyPixels(preview)); });
    ASSERT_EQ(c.zooms.size(), shown.size());
    const Image written = Render(doc, c.filter, texts);
    ASSERT_EQ(written.width, doc.layer.width);
    for (const auto& [zoom, pixels] : shown) {
      const Comparison cmp = Compare(pixels, written);
      EXPECT_GT(cmp.samples, 0) << "zoom " << int(zoom);
      EXPECT_LE(cmp.mean, 1.0) << "zoom " << int(zoom) << " over " << cmp.samples << " samples";
    }
  }
}

// After a point is placed, each later change shows in the preview as OK would write it: a slider
// moved, the point duplicated, moved and resized, its opacity changed, a point deleted.
TEST_F(PreviewWithPoints, EachChangeAfterAPointIsShownAsTheRenderOfThatState) {
  const char* F = "lup3::Colorize";
  const Document doc = PhotoDocument("coffee.png", 8, 1);
  struct Step {
    std::string what;
    std::vector<std::string> texts;
    std::vector<Shown> pixels;
  };
  std::vector<Step> steps;
  dialogtest::InStart(doc, [&](FilterRecord* record, DynamicParametersHostIPM& store, IPMFilterRegistry& registry) {
    store.SetString("SelectedFilter", F, false);
    VUROzizDialog dialog(nullptr, &store, record, &registry);
    ControlPointParams* params = dialog.GetControlPoints();
    ASSERT_TRUE(params);
    PreviewChildObjectList* list = params->GetList(F);
    ASSERT_TRUE(list);
    Preview* preview = dialog.GetPreview();
    auto idle = [&] {
      return PumpUntil([&] {
        return !dialog.GetThreadManager()->IsBusy() && dialog.GetThreadManager()->GetQueueLength() == 0;
      }, 120000);
    };
    auto record_ = [&](const std::string& what) {
      ASSERT_TRUE(idle()) << what;
      TextWriter writer;
      store.WriteDescriptor(&writer, false);
      steps.push_back(Step{what, writer.texts, ReadyPixels(preview)});
    };
    const int code = RunModal(dialog, [&] {
      dialog.SetSize(0, 0, 1200, 960);
      dialog.Layout();
      ASSERT_TRUE(idle());
      preview->SetScaleAndUpdate(1, 1, 1.0);
      record_("no point");
      params->AddSelectionControlPoint(F, wxPoint(300, 200), 100);
      record_("O+ placed");
      // The first slider of the filter's panel, moved as its user path moves it.
      std::vector<Slider*> sliders;
      ASSERT_TRUE(dialog.GetFilterPanel() && dialog.GetFilterPanel()->GetCurrentPanel());
      Collect(dialog.GetFilterPanel()->GetCurrentPanel(), &sliders);
      Slider* slider = nullptr;
      for (Slider* s : sliders)
        if (s->IsShownOnScreen() && s->IsEnabled()) {
          slider = s;
          break;
        }
      ASSERT_TRUE(slider);
      // Kept well inside its range: at an end the effect may vanish and hide what the points do.
      const int span = slider->GetMax() - slider->GetMin();
      const int middle = slider->GetMin() + span / 2;
      slider->SetValue(slider->GetValue() == middle ? middle + span / 4 : middle, true, true);
      record_("slider " + slider->GetName().utf8_string() + " moved");
      params->DuplicateControlPoint(F, 0, 120);
      record_("point duplicated");
      auto* second = list->GetCount() > 1 ? dynamic_cast<PreviewChildGenericControlPoint*>(*std::next(list->begin()))
                                          : nullptr;
      ASSERT_TRUE(second);
      // Moved and made larger as a drag on the preview does it: the overlay's applied update, then its end.
      for (PreviewChildObject* o : *list) o->Deselect();
      second->SetSelected(true);
      second->SetPosition(wxPoint(120, 300));
      second->SetRelativeSize(0.6);
      second->NotifyUpdate(second->GetRect(), true, false, 0);
      second->NotifyUpdate(second->GetRect(), true, true, 0);
      // The dialog writes the point through in a call after the event.
      ASSERT_TRUE(PumpUntil([&] { return store.GetPointValue(wxString(F) + ".ControlPoint[1].pos") == wxPoint(120, 300); }))
          << "the moved point was not written through";
      record_("point moved and resized");
      store.SetInt(wxString(F) + ".ControlPoint[1].opacity", 30, false);
      dialog.UpdatePreview(true);
      record_("opacity changed");
      params->DeleteControlPoints(F, false);
      record_("point deleted");
      dialog.EndModal(5101);
    });
    (void)code;
  });
  ASSERT_EQ(7u, steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].what);
    if (i > 0) {
      bool changed = steps[i].pixels.size() != steps[i - 1].pixels.size();
      for (size_t b = 0; !changed && b < steps[i].pixels.size(); ++b)
        changed = steps[i].pixels[b].samples != steps[i - 1].pixels[b].samples;
      EXPECT_TRUE(changed) << "the preview did not change; the parameters " << (steps[i].texts == steps[i - 1].texts ? "did not either" : "did");
    }
    const Comparison cmp = Compare(steps[i].pixels, Render(doc, F, steps[i].texts));
    EXPECT_GT(cmp.samples, 0);
    EXPECT_LE(cmp.mean, 1.0) << "over " << cmp.samples << " samples";
  }
}

}  // namespace
