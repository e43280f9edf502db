// Threads: every call into one filter instance is serialised, and control points replaced on the
// user-interface thread never vanish under a filter job that is using them. Run these under
// ThreadSanitizer as well (a build with -fsanitize=thread).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "DynamicParametersCommon.h"
#include "FakePreview.h"
#include "IPMFilterObject.h"

namespace {

using fake::CountingFilter;
using fake::HostBuffer;
using fake::KeptBuffer;

// Puts one filter object under load from several threads and reads the fake filter's counters
// afterwards. The first test runs four kinds of call at once, the second moves a control point on
// the main thread while a worker refills one buffer, and the third holds a set of points across
// its replacement. Each test builds its own Instance, in which the parameter store, the filter and
// the object are tied together by the key prefix below. Parameters go into the store first and
// reach the object's control points through Preprocess.
const wxString kId = "lup3::Threads";

// The object is given pointers to the other members, so it is declared last: it is built once they
// exist and destroyed before them.
struct Instance {
  Instance() {
    object = std::make_unique<IPMFilterObject>(filter.GetEntryInstance(), &store, &size, &rect, 3, kId);
  }
  // Writes position, size and opacity of point 0 but not ControlPointCount, which the test must
  // set itself for the point to count.
  void MovePoint(int x, int y) {
    store.SetPoint(kId + ".ControlPoint[0].pos", wxPoint(x, y), false);
    store.SetDouble(kId + ".ControlPoint[0].size", 0.1, false);
    store.SetInt(kId + ".ControlPoint[0].opacity", 100, false);
  }
  DynamicParametersCommon store;
  CountingFilter filter;
  tavSize size{48, 32};
  tavRect rect{0, 0, 48, 32};
  std::unique_ptr<IPMFilterObject> object;
};

TEST(FilterObjectThreads, EveryEntryCallIsSerialised) {
  Instance in;
  HostBuffer source({0, 0, 48, 32}, 1, 1);
  // Amount starts at 0 and the prefilter thread sets it to 1 up to 60, so each Preprocess meets a
  // new value. The expected prefilter count rests on that.
  in.store.SetInt(kId + ".Amount", 0, false);
  in.store.GetParam(kId + ".Amount")->SetRegistered(true);
  constexpr int kRounds = 60;
  // One slot per thread, so no two threads write the same element. The or-assignment keeps a
  // non-zero status from any round; slot 2 stays 0 because the bounds thread stores no status.
  std::vector<int32_t> results(4, 0);

  std::thread blocks([&] {
    std::vector<uint8_t> src(48 * 32 * 3 + 16, 10), dst(48 * 32 * 3 + 16, 0);
    // Rounds the start up to a multiple of 16, which uses at most 15 of the 16 spare bytes. An
    // address ending in 8 moves by 8; one already aligned gives 16 & 15 = 0 and stays.
    uint8_t* s = src.data() + ((16 - (reinterpret_cast<uintptr_t>(src.data()) & 15)) & 15);
    uint8_t* d = dst.data() + ((16 - (reinterpret_cast<uintptr_t>(dst.data()) & 15)) & 15);
    const tavRect r{0, 0, 48, 32};
    for (int i = 0; i < kRounds; ++i)
      results[0] |= in.object->FilterBlock(1, &r, 1, 48, 48 * 32, s, &r, 1, 48, 48 * 32, d, nullptr);
  });
  std::thread updates([&] {
    int32_t oldValue = 0, newValue = 1;
    IPM_CALL_UPDATEPARAMETER call{"Amount", &oldValue, &newValue};
    for (int i = 0; i < kRounds; ++i) results[1] |= in.object->UpdateParameter(&call);
  });
  std::thread bounds([&] {
    const tavRect request{4, 4, 16, 16};
    for (int i = 0; i < kRounds; ++i) in.object->GetSourceRect(&request, 2);
  });
  std::thread prefilters([&] {
    for (int i = 0; i < kRounds; ++i) {
      in.store.SetInt(kId + ".Amount", i + 1, false);
      results[3] |= in.object->Preprocess(&source, 0);
    }
  });
  // The threads use locals of this test by reference, so all are joined before anything is read or
  // goes out of scope.
  blocks.join();
  updates.join();
  bounds.join();
  prefilters.join();
  for (int32_t r : results) EXPECT_EQ(0, r);
  // No overlap shows the calls were serialised; the three counts show that none was dropped or
  // merged on the way.
  EXPECT_EQ(0, in.filter.overlaps.load());
  EXPECT_EQ(kRounds, in.filter.filters);
  EXPECT_EQ(kRounds, in.filter.updates);
  EXPECT_EQ(kRounds, in.filter.prefilters);
}

TEST(FilterObjectThreads, ControlPointsReplacedWhileAJobRuns) {
  Instance in;
  HostBuffer source({0, 0, 48, 32}, 1, 1);
  source.pixels.Fill([](int32_t k, int32_t x, int32_t y) { return uint32_t((k * 50 + x * 3 + y * 5) % 256); });
  KeptBuffer buffer({0, 0, 48, 32}, 1, 1, &source, in.object.get());
  IPMFilterData data(1);
  // Set before the worker starts, because the filter may run on that thread.
  in.filter.transform = [](uint32_t v) { return 255 - v; };
  in.store.SetInt(kId + ".ControlPointCount", 1, false);
  in.MovePoint(5, 5);
  ASSERT_EQ(0, in.object->Preprocess(&source, 0));

  constexpr int kRounds = 80;
  std::atomic<bool> done{false};
  std::atomic<int32_t> failures{0};
  std::thread worker([&] {
    // The preview's job: fills the buffer again and again while the points move.
    while (!done.load()) {
      if (in.object->FilterBuffer(&buffer, &data) != 0) ++failures;
    }
  });
  // x runs from 5 to 44 and y from 5 to 29, so the point stays inside the 48 x 32 image.
  for (int i = 0; i < kRounds; ++i) {  // the user-interface thread drags the point
    in.MovePoint(5 + i % 40, 5 + i % 25);
    if (in.object->Preprocess(&source, 0) != 0) ++failures;
  }
  done = true;
  worker.join();
  EXPECT_EQ(0, failures.load());
  // There were 81 Preprocess calls, but only the first ran the prefilter: a moved point alone must
  // not cause another.
  EXPECT_EQ(1, in.filter.prefilters);
  // The worker's last job may have begun before the last move, so one more fill brings the buffer
  // up to the newest generation. It also makes the filter count hold if the worker never got to
  // run.
  ASSERT_EQ(0, in.object->FilterBuffer(&buffer, &data));
  EXPECT_EQ(in.object->GetControlPointGeneration(), buffer.GetControlPointGeneration());
  EXPECT_EQ(1, in.filter.filters);  // only the first fill ran the filter
}

TEST(FilterObjectThreads, SnapshotOutlivesItsReplacement) {
  Instance in;
  HostBuffer source({0, 0, 48, 32}, 1, 1);
  in.store.SetInt(kId + ".ControlPointCount", 1, false);
  in.MovePoint(7, 9);
  ASSERT_EQ(0, in.object->Preprocess(&source, 0));
  // This shared pointer keeps the old set alive when the second Preprocess installs an empty one.
  std::shared_ptr<const ControlPointSet> held = in.object->GetControlPoints();
  in.store.SetInt(kId + ".ControlPointCount", 0, false);
  ASSERT_EQ(0, in.object->Preprocess(&source, 0));
  EXPECT_TRUE(in.object->GetControlPoints()->points.empty());
  ASSERT_EQ(1u, held->points.size());  // still readable by whoever took it
  EXPECT_EQ(7, held->points[0].x);
}

}  // namespace
