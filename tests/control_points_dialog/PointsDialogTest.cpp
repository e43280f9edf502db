// Control points in the main dialog, like a person: over the sample photograph the vignette gets a
// point at full and a point at no opacity through the control-point area's add buttons and two
// presses on the preview; the second point's size and opacity are dragged on its panel; OK. The
// points then stand in the parameters the entry writes into the scripting descriptor, and the
// stand-in editor's scripted run with those texts and a play of its saved descriptor give one image.
#include <gtest/gtest.h>

#include <chrono>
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
#include "FilterThreadManager.h"
#include "IPMFilterRegistry.h"
#include "Preview.h"
#include "PreviewBufferFiltered.h"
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

}  // namespace
