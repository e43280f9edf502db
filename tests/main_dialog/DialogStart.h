// Runs test code inside a Start call of the stand-in host, as the filter's entry would: the
// store, the module's registry and the record, over a document; the preview threads are waited
// for before the call returns. Shared by the main dialog's and the control points' dialog suites.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <functional>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "DynamicParametersHostIPM.h"
#include "FilterGeometry.h"
#include "FilterThreadManager.h"
#include "IPMFilterRegistry.h"
#include "standin/engine/host.h"
#include "standin/handles.h"
#include "VUROzizDialog.h"

namespace dialogtest {

using StartBody = std::function<void(FilterRecord*, DynamicParametersHostIPM&, IPMFilterRegistry&)>;

// Serves the toolkit until done holds or the bound (in milliseconds) passes; whether it held.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    wxMilliSleep(2);
  }
}

// The sample photograph as a document, each pixel repeated scale times each way (at 1:1 a larger
// one shows only a part of itself in the preview).
inline standin::Document SampleDocument(int scale = 1) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
  const char* dir = std::getenv("TAV_SOURCE_DIR");
  wxImage img;
  const std::string path = std::string(dir ? dir : ".") + "/resources/samples/chelsea.png";
  if (!img.LoadFile(path, wxBITMAP_TYPE_PNG)) {
    ADD_FAILURE() << "cannot read " << path;
    img = wxImage(64, 48, true);
  }
  if (scale > 1) img.Rescale(img.GetWidth() * scale, img.GetHeight() * scale, wxIMAGE_QUALITY_NEAREST);
  standin::Document doc;
  doc.layer = standin::Image::Make(img.GetWidth(), img.GetHeight(), 8, kPlColourRGB, false);
  for (int32_t y = 0; y < img.GetHeight(); ++y)
    for (int32_t x = 0; x < img.GetWidth(); ++x) {
      doc.layer.planes[0].Set(x, y, img.GetRed(x, y));
      doc.layer.planes[1].Set(x, y, img.GetGreen(x, y));
      doc.layer.planes[2].Set(x, y, img.GetBlue(x, y));
    }
  return doc;
}

inline std::function<void(FilterRecord*)>& CurrentStart() {
  static std::function<void(FilterRecord*)> body;
  return body;
}

inline int StartEntry(int16_t selector, FilterRecord* record, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == kFilterSelectorStart && CurrentStart()) {
    CurrentStart()(record);
    EmptyHostRects(record);
  }
  return 0;
}

// With seen, the host is handed out while it runs and its action suites and objects must all be
// released by the end.
inline void InStart(const standin::Document& document, const StartBody& body,
                    const standin::HostKnobs& knobs = standin::HostKnobs(), standin::FilterHost** seen = nullptr) {
  standin::Document doc = document;
  standin::HandleSystem handles;
  standin::Recorder recorder;
  standin::FilterHost host(&handles, &recorder, knobs);
  if (seen) *seen = &host;
  host.SetDocument(&doc);
  CurrentStart() = [&](FilterRecord* record) {
    DynamicParametersHostIPM store;
    const tavSize size = GetHostImageSize(record);
    const tavRect rect = GetHostFilterRect(record);
    IPMFilterRegistry registry(record, &store, &size, &rect, record->imageMode);
    ASSERT_EQ(0, registry.Load("", true));
    body(record, store, registry);
    PreviewBufferFilterThread::WaitUntilNoneLive(10000);
  };
  standin::RunRequest request;
  request.sequence = standin::Sequence::kRepeat;
  host.Run(StartEntry, request);
  CurrentStart() = nullptr;
  if (seen) {
    EXPECT_EQ(0, host.UnreleasedActionSuites());
    EXPECT_EQ(0, host.LiveActionObjects());
    *seen = nullptr;
  }
}

// Shows the dialog modally; once its preview jobs are done (or 10 s have passed), runs act inside
// its loop and answers the end code. A dialog still open closeAfter after act is cancelled (-1), so
// that no test hangs; one that holds an end (OK pressed while a preview job runs ends it once the
// job is done) is waited for up to heldFor more, as a loaded machine may take long over the job.
// A timer polls, so that the dialog's queued events (the jobs' completions) are handled between
// its ticks, never inside one.
inline int RunModal(VUROzizDialog& dialog, const std::function<void()>& act,
                    std::chrono::seconds closeAfter = std::chrono::seconds(10),
                    std::chrono::seconds heldFor = std::chrono::seconds(120)) {
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point acted;
  bool done = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dialog.IsModal()) return;
    const auto now = std::chrono::steady_clock::now();
    if (!done) {
      if (dialog.GetThreadManager()->IsBusy() && now - start < std::chrono::seconds(10)) return;
      done = true;
      acted = now;
      act();
    } else if (now - acted > closeAfter) {
      if (dialog.GetPendingEndCode() != 0 && now - acted <= closeAfter + heldFor) return;
      dialog.EndModal(-1);
    }
  });
  timer.Start(20);
  const int code = dialog.ShowModal();
  timer.Stop();
  return code;
}

}  // namespace dialogtest
