// The whole-image source over the stand-in host: its construction sequence, invalidation and
// destruction with and without a running job; and the job manager's part in it.
#include <gtest/gtest.h>

#include <wx/init.h>

#include <atomic>
#include <functional>
#include <memory>

#include "FilterGeometry.h"
#include "FilterObject.h"
#include "FilterThreadManager.h"
#include "PreviewImageSource.h"
#include "standin/engine/host.h"
#include "standin/handles.h"

namespace {

using namespace standin;

// Completion events are queued through the toolkit's pending-event machinery.
class ToolkitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { wxInitialize(); }
  void TearDown() override { wxUninitialize(); }
};
const ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// The test body for the current host run. It sits in a global because Entry has a fixed plug-in
// signature with no room for a context; Harness::Run sets it before the run and clears it
// afterwards, as the lambda refers to locals of the test.
std::function<void(FilterRecord*)> g_body;

// Runs the whole test body inside the start call, so the filter record the body works with belongs
// to a host call in progress. Other selectors do nothing, and every selector reports success
// through both the result and the return value.
int Entry(int16_t selector, FilterRecord* record, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == kFilterSelectorStart && g_body) {
    g_body(record);
    EmptyHostRects(record);
  }
  return 0;
}

// Objects alive right now, compared with 0 at the end of a test to show that deletion took place.
// They are plain ints, so counted objects have to be made and destroyed on the test's thread.
int g_liveData = 0, g_liveBuffers = 0;

class CountedData : public FilterData {
 public:
  explicit CountedData(int32_t scale) : FilterData(scale) { ++g_liveData; }
  ~CountedData() override { --g_liveData; }
};

// The inherited constructors leave no place to count, so CreatePreviewBuffer increments and this
// destructor decrements. A CountedBuffer made in another way would push the counter below zero.
class CountedBuffer : public PreviewBufferFiltered {
 public:
  using PreviewBufferFiltered::PreviewBufferFiltered;
  ~CountedBuffer() override { --g_liveBuffers; }
};

// Inverts its source into the buffer; records what it was asked.
class InvertObject : public FilterObjectPreview {
 public:
  // The log is kept as a pointer and must outlive this object. The object in turn must outlive its
  // buffers, since CreatePreviewBuffer hands each of them this.
  InvertObject(tavSize size, tavRect rect, std::vector<std::string>* log)
      : FilterObjectPreview(nullptr, &size, &rect, 3), m_log(log) {
    // Layout 5 keeps each channel in a plane of its own. FilterBuffer depends on it: it steps one
    // byte per pixel and reaches the next channel by the plane stride, and it expects the three
    // 8-bit channels of mode 3.
    m_planeLayout = 5;
  }
  int32_t ChoosePlaneLayout(int32_t) override { return 5; }
  bool SupportsImageMode(int32_t mode) override { return mode == 3; }
  int32_t FilterBlock(int32_t, const tavRect*, int32_t, int32_t, int32_t, void*, const tavRect*, int32_t, int32_t,
                      int32_t, void*, FilterData*) override {
    return 0;
  }
  // Ownership goes to the caller; the tests expect g_liveData to be back at 0 once the image
  // source and any job still using the data are gone.
  FilterData* CreateFilterData(int32_t scale) override {
    m_log->push_back("data");
    return new CountedData(scale);
  }
  // The log text tells whether the source pixels were already there at the time of the call, which
  // lets one string comparison check both the order of calls and the state of the source.
  int32_t Preprocess(PreviewBuffer* source, int32_t) override {
    m_log->push_back(source && source->IsValid() ? "preprocess valid source" : "preprocess");
    return 0;
  }
  // Both rectangles are in unscaled image pixels; the buffer derives its own size from them and
  // the scale. The caller owns the result.
  PreviewBufferFiltered* CreatePreviewBuffer(const tavRect* imageRect, int32_t scale, int32_t imageMode,
                                             const tavRect* sourceRect, PreviewBuffer* source, FilterData* data,
                                             ColourConverter*) override {
    m_log->push_back("buffer");
    ++g_liveBuffers;
    return new CountedBuffer(wxRect(imageRect->x, imageRect->y, imageRect->w, imageRect->h), scale, 5, imageMode,
                             wxRect(sourceRect->x, sourceRect->y, sourceRect->w, sourceRect->h), source, this, data,
                             wxSize(m_imageSize.width, m_imageSize.height));
  }
  int32_t FilterBuffer(PreviewBufferFiltered* dst, FilterData*) override {
    m_log->push_back("filter");
    PreviewBuffer* src = dst->GetSourceBuffer();
    void* s = nullptr;
    void* d = nullptr;
    int sr = 0, sp = 0, dr = 0, dp = 0;
    // The source goes through the accessor that fills a buffer lacking valid pixels. The
    // destination uses the plain one, which gives the storage as it is, because this call is
    // itself the destination's fill.
    if (!src || !src->GetValidRectData(dst->GetRect(), dst->GetScale(), &s, nullptr, &sr, &sp, false) ||
        !dst->GetRectData(dst->GetRect(), dst->GetScale(), &d, nullptr, &dr, &dp, false))
      return 80;
    // The loops run over scaled pixels, not image pixels. Source and destination strides are kept
    // apart, so the two buffers may pad their rows differently.
    const wxRect r = dst->GetScaledRect();
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
          static_cast<uint8_t*>(d)[k * dp + y * dr + x] = uint8_t(255 - static_cast<uint8_t*>(s)[k * sp + y * sr + x]);
    return 0;
  }
  int32_t EstimateCost(FilterData*) override { return 0; }

 private:
  std::vector<std::string>* m_log;
};

Document MakeDocument(int32_t w, int32_t h) {
  Document doc;
  doc.layer = Image::Make(w, h, 8, kPlColourRGB, false);
  // The ramp differs by plane, column and row, so a swapped channel or a shifted block changes the
  // expected value. Plane 1 at (96, 8) gives 50 + 288 + 56 = 394, stored as 138.
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.layer.planes[size_t(p)].Set(x, y, uint16_t((p * 50 + x * 3 + y * 7) % 256));
  return doc;
}

// Takes note of the completion events as they are posted (from any thread).
class Owner : public wxEvtHandler {
 public:
  // Overriding QueueEvent catches the event on the posting thread, so no event loop is needed. The
  // handler owns a queued event and therefore deletes it, after the buffer pointer has been taken
  // out.
  void QueueEvent(wxEvent* event) override {
    auto* command = dynamic_cast<wxCommandEvent*>(event);
    if (command && command->GetEventType() == wxEVT_COMMAND_ENTER && command->GetId() == 1009)
      finished = static_cast<PreviewBuffer*>(command->GetClientData());
    delete event;
  }
  // Atomic because the worker thread stores it while the test thread polls it.
  std::atomic<PreviewBuffer*> finished{nullptr};
};

struct Harness {
  void Run(Document* doc, const std::function<void(FilterRecord*)>& body) {
    host.SetDocument(doc);
    g_body = body;
    RunRequest request;
    request.sequence = Sequence::kRepeat;
    host.Run(Entry, request);
    g_body = nullptr;
  }
  // The host keeps pointers to the handles and the recorder. Members are destroyed in reverse
  // order, so declaring the host last makes it go first.
  HandleSystem handles;
  Recorder recorder;
  FilterHost host{&handles, &recorder};
};

// Takes x and y in scaled pixels counted from the buffer's corner, and reads one byte, so it suits
// 8-bit buffers. In a planar 13 x 8 buffer with rows of 16 bytes, channel 1 at (12, 1) lies at 128
// + 16 + 12 = 156.
uint32_t Sample(PreviewBuffer* b, int k, int x, int y) {
  void* data = nullptr;
  int row = 0, plane = 0, column = 0;
  EXPECT_TRUE(b->GetRectData(b->GetRect(), b->GetScale(), &data, &column, &row, &plane, false));
  return static_cast<uint8_t*>(data)[k * plane + y * row + x * column];
}

TEST(PreviewImageSource, BuildsReadsAndFiltersEveryBufferAtOnce) {
  Document doc = MakeDocument(100, 60);
  Harness h;
  std::vector<std::string> log;
  h.Run(&doc, [&](FilterRecord* record) {
    InvertObject object({100, 60}, {0, 0, 100, 60}, &log);
    {
      PreviewImageSource source(record, nullptr, &object, 8, nullptr, false);
      // The constructor does all the work: the source pixels are valid before Preprocess sees
      // them, and the data exists before the buffer that receives it. Reordering these steps
      // breaks this comparison.
      EXPECT_EQ((std::vector<std::string>{"preprocess valid source", "data", "buffer", "filter"}), log);
      PreviewBufferPS* host = source.GetSourceBuffer();
      PreviewBufferFiltered* filtered = source.GetFilteredBuffer();
      ASSERT_NE(nullptr, host);
      ASSERT_NE(nullptr, filtered);
      EXPECT_EQ(nullptr, source.GetSecondFilteredBuffer());
      // 100 / 8 = 12.5 and 60 / 8 = 7.5 both round up, so the last column and the last row stand
      // for partial blocks.
      EXPECT_EQ(wxRect(0, 0, 13, 8), host->GetScaledRect());
      EXPECT_EQ(5, host->GetPlaneLayout());
      EXPECT_TRUE(host->IsValid() && filtered->IsValid() && source.GetMaskBuffer()->IsValid());
      EXPECT_TRUE(filtered->IsUpToDate());
      EXPECT_EQ(host, filtered->GetSourceBuffer());
      EXPECT_EQ(wxRect(0, 0, 100, 60), filtered->GetFilterRect());
      EXPECT_EQ(255u, Sample(source.GetMaskBuffer(), 0, 12, 7));
      // The source is the 8 x 8 block means; the filtered buffer their inversion.
      uint32_t sum = 0;
      // Column 12 covers just x = 96 to 99, so the mean is over 4 x 8 = 32 pixels, not 64. They
      // average 167 here, and the filtered sample is 255 - 167 = 88.
      for (int y = 8; y < 16; ++y)
        for (int x = 96; x < 100; ++x) sum += doc.layer.planes[1].At(x, y);
      EXPECT_EQ(sum / 32, Sample(host, 1, 12, 1));
      EXPECT_EQ(255 - sum / 32, Sample(filtered, 1, 12, 1));
    }
    EXPECT_EQ(0, g_liveBuffers);
    EXPECT_EQ(0, g_liveData);
  });
}

TEST(PreviewImageSource, OnePixelRectangleGivesOnePixelBuffers) {
  Document doc = MakeDocument(1, 1);
  Harness h;
  h.Run(&doc, [&](FilterRecord* record) {
    std::vector<std::string> log;
    InvertObject object({1, 1}, {0, 0, 1, 1}, &log);
    // The last argument asks for the second filtered buffer, which the other tests leave out. At
    // scale 8 a single pixel must still round up to one, as an empty buffer would have nothing to
    // filter.
    PreviewImageSource source(record, nullptr, &object, 8, nullptr, true);
    EXPECT_EQ(wxRect(0, 0, 1, 1), source.GetSourceBuffer()->GetScaledRect());
    EXPECT_EQ(wxRect(0, 0, 1, 1), source.GetFilteredBuffer()->GetScaledRect());
    ASSERT_NE(nullptr, source.GetSecondFilteredBuffer());
    EXPECT_TRUE(source.GetSecondFilteredBuffer()->IsSecondary());
    EXPECT_EQ(255u - doc.layer.planes[0].At(0, 0), Sample(source.GetSecondFilteredBuffer(), 0, 0, 0));
  });
}

TEST(PreviewImageSource, WithoutAFilterObjectOnlyTheHostBuffers) {
  Document doc = MakeDocument(20, 10);
  Harness h;
  h.Run(&doc, [&](FilterRecord* record) {
    PreviewImageSource source(record, nullptr, nullptr, 8, nullptr, false);
    EXPECT_EQ(nullptr, source.GetFilteredBuffer());
    // With no filter object to name a layout, the host buffer falls back to layout 0 instead of
    // the 5 that InvertObject brings.
    EXPECT_EQ(0, source.GetSourceBuffer()->GetPlaneLayout());
    EXPECT_TRUE(source.GetSourceBuffer()->IsValid());
  });
}

TEST(PreviewImageSource, TwoInvalidationsLeaveOneRefresh) {
  Document doc = MakeDocument(40, 24);
  Harness h;
  h.Run(&doc, [&](FilterRecord* record) {
    std::vector<std::string> log;
    InvertObject object({40, 24}, {0, 0, 40, 24}, &log);
    wxEvtHandler owner;
    // Held by pointer so that it can be destroyed early. The manager needs the filtered buffer at
    // construction and so is declared later, which would otherwise make it the first to go.
    auto source = std::make_unique<PreviewImageSource>(record, nullptr, &object, 8, nullptr, false);
    FilterThreadManager manager(1009, &owner, source->GetFilteredBuffer());
    source->SetThreadManager(&manager);
    log.clear();
    source->Invalidate();
    source->Invalidate();
    EXPECT_FALSE(source->GetFilteredBuffer()->IsUpToDate());
    EXPECT_TRUE(source->GetFilteredBuffer()->IsReady());  // still displayable
    manager.StartNextJob();
    // Neither "data" nor "buffer" shows up again: a refresh reuses both and repeats just the
    // preparation and the filtering. The log is read as soon as StartNextJob returns, so the
    // refresh has to be done by then.
    EXPECT_EQ((std::vector<std::string>{"preprocess valid source", "filter"}), log);
    EXPECT_EQ(source->GetFilteredBuffer(), manager.GetRunningJob());
    EXPECT_FALSE(source->GetFilteredBuffer()->IsReady());  // busy until its completion is handled
    // The test runs no event loop, so it hands the completion back itself. Had the second
    // invalidation queued another job, it would start here and lengthen the log.
    manager.OnJobFinished(source->GetFilteredBuffer(), true);
    EXPECT_FALSE(manager.IsBusy());
    EXPECT_TRUE(source->GetFilteredBuffer()->IsReady());
    EXPECT_EQ(2u, log.size());  // nothing more to refresh
    source.reset();  // before the manager it hands its buffers to, as the preview deletes them
  });
}

TEST(PreviewImageSource, DeletedDuringItsRefreshHandsTheBuffersToTheManager) {
  Document doc = MakeDocument(40, 24);
  Harness h;
  h.Run(&doc, [&](FilterRecord* record) {
    std::vector<std::string> log;
    InvertObject object({40, 24}, {0, 0, 40, 24}, &log);
    wxEvtHandler owner;
    auto* source = new PreviewImageSource(record, nullptr, &object, 8, nullptr, false);
    FilterThreadManager manager(1009, &owner, source->GetFilteredBuffer());
    source->SetThreadManager(&manager);
    // Copied out because the buffer outlives the image source, and its address is needed to report
    // the completion after the source is deleted.
    PreviewBufferFiltered* filtered = source->GetFilteredBuffer();
    source->Invalidate();
    manager.StartNextJob();
    ASSERT_EQ(filtered, manager.GetRunningJob());
    manager.Enqueue(source->GetSourceBuffer());  // queued behind the refresh
    ASSERT_EQ(1u, manager.GetQueueLength());
    manager.SetSourceBuffer(nullptr);  // the dialog's successor would take its place
    delete source;
    EXPECT_EQ(0u, manager.GetQueueLength());  // nothing of the image source left queued
    EXPECT_EQ(1, g_liveBuffers);             // the running job waits for its completion
    EXPECT_EQ(1, g_liveData);
    // Handling the completion deletes the buffer and its filter data, so filtered must not be used
    // after this call.
    manager.OnJobFinished(filtered, true);
    EXPECT_EQ(0, g_liveBuffers);
    EXPECT_EQ(0, g_liveData);
    EXPECT_FALSE(manager.IsBusy());
  });
}

TEST(PreviewImageSource, DeletedWithoutARunningJobDeletesEverythingAtOnce) {
  Document doc = MakeDocument(40, 24);
  Harness h;
  h.Run(&doc, [&](FilterRecord* record) {
    std::vector<std::string> log;
    InvertObject object({40, 24}, {0, 0, 40, 24}, &log);
    wxEvtHandler owner;
    FilterThreadManager manager(1009, &owner, nullptr);
    auto* source = new PreviewImageSource(record, nullptr, &object, 8, &manager, false);
    // Queued but not started, so deleting the image source has to take the buffer out of the queue
    // as well; otherwise the manager would keep a pointer to freed memory.
    manager.Enqueue(source->GetFilteredBuffer());
    delete source;
    EXPECT_EQ(0, g_liveBuffers);
    EXPECT_EQ(0, g_liveData);
    EXPECT_EQ(0u, manager.GetQueueLength());
  });
}

TEST(FilterThreadManager, QueueOnceAndRunTheHostSourceFirst) {
  Document doc = MakeDocument(40, 24);
  Harness h;
  h.Run(&doc, [&](FilterRecord* record) {
    std::vector<std::string> log;
    InvertObject object({40, 24}, {0, 0, 40, 24}, &log);
    Owner owner;
    FilterThreadManager manager(1009, &owner, nullptr);
    PreviewBufferPS host(wxRect(0, 0, 40, 24), 2, 5, 3, record, false);
    host.Update(false);  // cost 1
    const tavRect rect{0, 0, 40, 24};
    // Declared after host so that it is destroyed first, since it counts as a user of its source
    // until then.
    std::unique_ptr<PreviewBufferFiltered> tile(object.CreatePreviewBuffer(&rect, 2, 3, &rect, &host, nullptr, nullptr));
    PreviewBufferPS other(wxRect(0, 0, 8, 8), 1, 5, 3, record, false);
    other.Update(false);
    // Enqueue returns the summed cost up to and including the buffer: 1 for other, then 1 + 0 for
    // the tile. Queueing the tile again changes neither the sum nor the queue length.
    EXPECT_EQ(1, manager.Enqueue(&other));
    EXPECT_EQ(1, manager.Enqueue(tile.get()));   // waits behind other's cost
    EXPECT_EQ(1, manager.Enqueue(tile.get()));   // queued once; its recorded offset
    EXPECT_EQ(2u, manager.GetQueueLength());
    EXPECT_TRUE(manager.ReleaseBuffer(&other));  // neither running: delete now
    EXPECT_EQ(1u, manager.GetQueueLength());
    manager.StartNextJob();
    // The tile's host source is outdated: it runs first, on this thread.
    EXPECT_EQ(&host, manager.GetRunningJob());
    EXPECT_TRUE(host.IsValid());
    EXPECT_EQ(1u, manager.GetQueueLength());
    EXPECT_EQ(1, manager.Enqueue(&host));  // the running job: its cost alone, and one more run
    EXPECT_EQ(2u, manager.GetQueueLength());

    // Its completion starts the tile on the worker; the tile's completion comes back as an event.
    owner.finished = nullptr;
    manager.OnJobFinished(&host, true);
    EXPECT_EQ(tile.get(), manager.GetRunningJob());
    // Gives the worker 5000 rounds of about 1 ms, so a lost completion fails the test instead of
    // hanging it. The assertion comes after the wait for the thread's end, because leaving early
    // would destroy buffers the worker may still use.
    for (int i = 0; i < 5000 && owner.finished != tile.get(); ++i) wxMilliSleep(1);
    PreviewBuffer* finished = owner.finished;
    // The detached worker posts from its exit handler and then still unwinds inside the toolkit;
    // the toolkit's clean-up at the end of the tests must not meet it there.
    EXPECT_TRUE(PreviewBufferFilterThread::WaitUntilNoneLive(5000));
    ASSERT_EQ(tile.get(), finished);
    EXPECT_TRUE(tile->IsValid());
    EXPECT_FALSE(tile->IsReady());  // busy until the owner hands the completion back
    manager.OnJobFinished(tile.get(), false);  // closing: paused for good
    EXPECT_TRUE(tile->IsReady());
    EXPECT_TRUE(manager.IsPaused());
    manager.Enqueue(tile.get());
    manager.StartNextJob();
    EXPECT_FALSE(manager.IsBusy());
    EXPECT_EQ(2u, manager.GetQueueLength());  // the host's second run and the tile: nothing started
  });
}

}  // namespace
