// The preview window over the live pipeline as the filter dialog drives it: a built-in filter on
// the plug-in's parameter store, the whole-image source, the job manager and its worker, and the
// Preview's buffers and tiles in a shown frame. This thread changes parameters, lets tiles draw
// and paint, zooms, scrolls and resizes while the worker writes a tile, and chooses another
// filter while a job runs; in the end every visible tile shows the last parameters. The suite is
// also the window half of the ThreadSanitizer run (scripts/tsan).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DynamicParametersHostIPM.h"
#include "FilterGeometry.h"
#include "FilterThreadManager.h"
#include "IPMFilterObject.h"
#include "PipelineChecks.h"
#include "Preview.h"
#include "PreviewBufferFiltered.h"
#include "PreviewImageSource.h"
#include "PreviewWindowSupport.h"
#include "VUROziz.h"
#include "ipmModule.h"

namespace {

using namespace pwtest;

const std::vector<PreviewZoom> kZoomTable = {{0, 0}, {1, 1}, {3, 1}};
constexpr int kCentred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
constexpr int kCompletionId = 1009;

// Holds a tile job on the worker, at the start of the filter's run, until the test has acted, so
// that what the test does happens while a job runs. Relaxed flags only: the hold adds no ordering
// between the threads that could hide a missing one in the pipeline from the sanitizer.
struct WorkerHold {
  std::atomic<bool> armed{false};
  std::atomic<bool> holding{false};
  std::atomic<bool> released{false};
};
WorkerHold g_hold;

class HeldFilterObject : public IPMFilterObject {
 public:
  using IPMFilterObject::IPMFilterObject;
  int32_t FilterBuffer(PreviewBufferFiltered* dst, FilterData* data) override {
    if (!wxThread::IsMain() && g_hold.armed.load(std::memory_order_relaxed)) {
      g_hold.holding.store(true, std::memory_order_relaxed);
      for (int waited = 0; waited < 20000 && !g_hold.released.load(std::memory_order_relaxed); ++waited)
        wxMilliSleep(1);
      g_hold.holding.store(false, std::memory_order_relaxed);
    }
    return IPMFilterObject::FilterBuffer(dst, data);
  }
};

// One chosen filter: its instance on the shared parameter store and its filter object. Both live
// until the end of the run, as in the dialog: a job may still be using them.
class ChosenFilter {
 public:
  ChosenFilter(FilterRecord* record, DynamicParametersHostIPM* store, const std::string& id)
      : m_id(id), m_store(store), m_host(record, id, store) {
    for (const ipmBuiltInFilter& f : ipmBuiltInFilters())
      if (id == f.classId) m_filter.reset(f.factory(m_host.GetHostRecord()));
    if (!m_filter) return;
    m_filter->GetDefaultParameters();
    const tavRect rect = GetHostFilterRect(record);
    const tavSize size{rect.w, rect.h};
    m_object = std::make_unique<HeldFilterObject>(m_filter->GetEntryInstance(), store, &size, &rect,
                                                  record->imageMode, id);
  }
  IPMFilterObject* Object() const { return m_object.get(); }
  // The control handler's part: store the value and tell the filter.
  void SetInt(const std::string& name, int value) {
    long stored = 0;
    m_store->GetInt(wxString(m_id + "." + name), &stored);
    int32_t old = int32_t(stored), now = value;
    m_store->SetInt(wxString(m_id + "." + name), value, false);
    IPM_CALL_UPDATEPARAMETER call{name.c_str(), &old, &now};
    m_object->UpdateParameter(&call);
  }

 private:
  std::string m_id;
  DynamicParametersHostIPM* m_store;
  VUROziz m_host;
  std::unique_ptr<ipmFilter> m_filter;
  std::unique_ptr<IPMFilterObject> m_object;
};

// The dialog's share of the preview: it owns the image source and the manager, hands completions
// back to the manager, and on closing waits for the running job before it takes things down.
class Dialog : public wxEvtHandler {
 public:
  Dialog(FilterRecord* record, wxWindow* parent, const std::string& filter, int layout, const wxSize& size)
      : m_record(record) {
    m_filters.push_back(std::make_unique<ChosenFilter>(record, &m_store, filter));
    m_source = new PreviewImageSource(record, nullptr, Object(), 8, nullptr, false);
    m_manager = new FilterThreadManager(kCompletionId, this, m_source->GetFilteredBuffer());
    m_source->SetThreadManager(m_manager);
    Bind(wxEVT_COMMAND_ENTER, &Dialog::OnCompletion, this, kCompletionId);
    m_preview = new Preview(parent, 1001, 0, 0, layout, record, nullptr, Object(), m_source, m_manager, nullptr, 0,
                            wxPoint(0, 0), size, true, 1, true, 1, &kZoomTable, "", "");
  }
  ~Dialog() override { Close(); }

  Preview* GetPreview() const { return m_preview; }
  IPMFilterObject* Object() const { return m_filters.back()->Object(); }
  bool Ok() const { return Object() && m_source->GetFilteredBuffer(); }

  // A slider of the current filter moved: new value, outdated buffers, tiles queued again.
  void Change(const std::string& name, int value) {
    m_filters.back()->SetInt(name, value);
    m_source->Invalidate();
    m_preview->InvalidateBuffers(true);
  }
  // Another filter chosen: a new image source, handed to the manager and the preview before the
  // old one goes.
  void Choose(const std::string& filter) {
    m_filters.push_back(std::make_unique<ChosenFilter>(m_record, &m_store, filter));
    auto* source = new PreviewImageSource(m_record, nullptr, Object(), 8, m_manager, false);
    m_manager->SetSourceBuffer(source->GetFilteredBuffer());
    m_preview->SetImageSource(Object(), source);
    delete m_source;
    m_source = source;
  }
  // Handles what is pending until the worker has started a tile job and holds it there; false
  // when none started in time. Release lets it go on.
  bool HoldWorker() {
    g_hold.released.store(false, std::memory_order_relaxed);
    g_hold.armed.store(true, std::memory_order_relaxed);
    return PumpUntil([] { return g_hold.holding.load(std::memory_order_relaxed); }, 60000);
  }
  static void Release() {
    g_hold.armed.store(false, std::memory_order_relaxed);
    g_hold.released.store(true, std::memory_order_relaxed);
  }
  // Nothing runs or waits, every visible tile's buffers are up to date and its passes are done.
  bool Idle() const {
    if (m_manager->IsBusy() || m_manager->GetQueueLength() != 0) return false;
    for (const PreviewTile* t : VisibleTiles())
      if (t->IsUnfilteredPassRunning() || t->IsFilteredPassRunning() || !t->GetFilteredBuffer()->IsUpToDate() ||
          !t->GetFilteredBuffer()->IsReady())
        return false;
    return true;
  }
  std::vector<const PreviewTile*> VisibleTiles() const {
    std::vector<const PreviewTile*> tiles;
    for (const PreviewTile* t : m_preview->GetTiles())
      if (t->GetRect().Intersects(m_preview->GetVisibleRect())) tiles.push_back(t);
    return tiles;
  }
  // The dialog ends only after the running job's completion.
  void Close() {
    if (!m_manager) return;
    Release();
    m_closing = true;
    EXPECT_TRUE(PumpUntil([this] { return !m_manager->IsBusy(); }, 60000));
    EXPECT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(10000));
    m_preview->Destroy();
    delete m_source;
    delete m_manager;
    m_manager = nullptr;
  }

 private:
  void OnCompletion(wxCommandEvent& event) {
    auto* buffer = static_cast<PreviewBuffer*>(event.GetClientData());
    if (buffer == m_source->GetFilteredBuffer()) Object()->PostprocessBuffer(m_source->GetFilteredBuffer());
    m_manager->OnJobFinished(buffer, !m_closing);
  }

  FilterRecord* m_record;
  DynamicParametersHostIPM m_store;
  std::vector<std::unique_ptr<ChosenFilter>> m_filters;
  PreviewImageSource* m_source = nullptr;
  FilterThreadManager* m_manager = nullptr;
  Preview* m_preview = nullptr;
  bool m_closing = false;
};

// Every visible tile's filtered buffer holds the current filter's result for the parameters as
// they are now, and the tile draws that buffer.
void ExpectShowsCurrentParameters(Dialog& dialog) {
  Preview* p = dialog.GetPreview();
  const std::vector<const PreviewTile*> tiles = dialog.VisibleTiles();
  ASSERT_FALSE(tiles.empty());
  int num = 0, denom = 0;
  p->GetScale(&num, &denom);
  for (const PreviewTile* t : tiles) {
    auto* buffer = dynamic_cast<PreviewBufferFiltered*>(t->GetFilteredBuffer());
    ASSERT_NE(nullptr, buffer);
    EXPECT_TRUE(previewrig::ShowsCurrentParameters(dialog.Object(), buffer));
    ASSERT_NE(nullptr, t->GetFilteredDisplayBitmap());
    const wxImage shown = t->GetFilteredDisplayBitmap()->ConvertToImage();
    wxImage expected(t->GetScreenSize().x, t->GetScreenSize().y, true);
    const wxRect r = t->GetRect();
    buffer->Render(&expected, &r, num, denom, p->GetDisplayMode());
    ASSERT_EQ(expected.GetSize(), shown.GetSize());
    EXPECT_EQ(0, memcmp(expected.GetData(), shown.GetData(), size_t(shown.GetWidth()) * shown.GetHeight() * 3))
        << "tile at " << r.x << "," << r.y;
  }
}

// The sample photograph enlarged three times (1800 x 1200): tiles at 1:1 take the worker long
// enough to be caught writing.
Document LargePhoto() {
  const Document small = LoadSample("coffee.png");
  const int f = 3;
  Document doc;
  doc.layer = Image::Make(small.layer.width * f, small.layer.height * f, 8, kPlColourRGB, false);
  for (int k = 0; k < 3; ++k)
    for (int32_t y = 0; y < doc.layer.height; ++y)
      for (int32_t x = 0; x < doc.layer.width; ++x) doc.layer.planes[k].Set(x, y, small.layer.planes[k].At(x / f, y / f));
  return doc;
}

class WindowPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = LargePhoto();
    frame = new wxFrame(nullptr, wxID_ANY, "preview pipeline", wxPoint(0, 0), wxSize(780, 560));
    frame->Show();
    Pump();
  }
  void TearDown() override {
    frame->Destroy();
    Pump();
  }
  Document doc;
  wxFrame* frame = nullptr;
};

TEST_F(WindowPipeline, TilesDrawWhileParametersChangeAndZoomingDropsQueuedAndRunningJobs) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Dialog dialog(record, frame, "lup3::Foliage", 2, wxSize(760, 400));  // side by side, fitted
    ASSERT_TRUE(dialog.Ok());
    Preview* p = dialog.GetPreview();
    ASSERT_TRUE(PumpUntil([&] { return dialog.Idle(); }, 60000));
    for (int i = 0; i < 18; ++i) {
      dialog.Change("slider1val", (i * 37) % 101);
      // Completions and the tiles' steps handled so far; a paint now and then.
      wxTheApp->ProcessPendingEvents();
      if (i % 3 == 1) wxTheApp->Yield(true);
      if (i % 6 == 2) {
        p->SetZoomMode(0);
        p->SetScaleAndUpdate(1, 1, 1.0);
      } else if (i % 6 == 5) {
        p->SetZoomMode(1);
        p->SetScaleAndUpdate(0, 0, 1.0);
      }
    }
    ASSERT_TRUE(PumpUntil([&] { return dialog.Idle(); }, 60000));
    ExpectShowsCurrentParameters(dialog);
  });
}

TEST_F(WindowPipeline, ScrollingAndResizingWhileTheWorkerWritesATile) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Dialog dialog(record, frame, "lup3::GlamourGlow", 1, wxSize(600, 400));
    ASSERT_TRUE(dialog.Ok());
    Preview* p = dialog.GetPreview();
    p->SetZoomMode(0);
    p->SetScaleAndUpdate(1, 1, 1.0);
    const wxPoint places[] = {{300, 200}, {1500, 1000}, {900, 600}, {1500, 200}};
    const wxSize sizes[] = {{500, 350}, {700, 480}, {600, 400}};
    for (int i = 0; i < 12; ++i) {
      dialog.Change("slider1val", (i * 29) % 101);
      ASSERT_TRUE(dialog.HoldWorker());
      if (i % 2 == 0)
        p->ScrollToAndRefresh(places[(i / 2) % 4].x, places[(i / 2) % 4].y, kCentred);
      else
        p->SetSize(sizes[(i / 2) % 3]);
      // The tile is written while the window paints and handles its tiles' steps.
      Dialog::Release();
      wxTheApp->Yield(true);
    }
    ASSERT_TRUE(PumpUntil([&] { return dialog.Idle(); }, 60000));
    ExpectShowsCurrentParameters(dialog);
  });
}

TEST_F(WindowPipeline, AnotherFilterChosenWhileAJobRunsAndClosingWaitsForIt) {
  HostRun run;
  run.Run(&doc, [&](FilterRecord* record) {
    Dialog dialog(record, frame, "lup3::GlamourGlow", 7, wxSize(600, 400));  // split view
    ASSERT_TRUE(dialog.Ok());
    Preview* p = dialog.GetPreview();
    p->SetZoomMode(0);
    p->SetScaleAndUpdate(1, 1, 1.0);
    const char* const filters[] = {"lup3::Foliage", "lup3::GlamourGlow"};
    for (int i = 0; i < 6; ++i) {
      dialog.Change("slider1val", 20 + 10 * i);
      ASSERT_TRUE(dialog.HoldWorker());
      dialog.Choose(filters[i % 2]);
      ASSERT_TRUE(dialog.Ok());
      Dialog::Release();
      wxTheApp->ProcessPendingEvents();
    }
    ASSERT_TRUE(PumpUntil([&] { return dialog.Idle(); }, 60000));
    ExpectShowsCurrentParameters(dialog);
    // Closed with a tile job running: the job's completion comes first, then nothing starts.
    dialog.Change("slider1val", 90);
    ASSERT_TRUE(dialog.HoldWorker());
    dialog.Close();
    EXPECT_EQ(0, PreviewBufferFilterThread::GetLiveCount());
  });
}

}  // namespace
