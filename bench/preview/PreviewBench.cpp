// The live preview's answer to a parameter change: from the change on the user-interface thread
// to the completion of the last tile of a fit-to-window view (1000 x 700) of a 6000 x 4000 photo
// (fit 1:6, 4 x 3 tiles of 256 x 256 buffer pixels; the whole image at 1:8, 750 x 500), through
// the real job manager and worker, with a point filter (Foliage) and the heaviest filter so far
// (Film Effects with extra-coarse grain), in milliseconds.
//
// Next to it, what the same work costs done directly on one thread without the manager:
//   whole_ms  the whole-image refresh (the filter's preprocessing and its run at 1:8),
//   tiles_ms  the filter over the tiles' pixels,
// and where the update spent its time: first_tile_ms is when the first tile completed (the
// whole-image refresh runs before any tile), so the rest up to the total is the tiles one after
// the other on the worker. The host buffers stay valid, so no host read happens after a change.
//
// Run under a display-less toolkit: bench_preview [--benchmark_repetitions=N].
#include <benchmark/benchmark.h>

#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "PreviewRig.h"
#include "standin/engine/host.h"
#include "standin/handles.h"
#include "standin/image_io.h"

namespace {

using namespace standin;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::function<void(FilterRecord*)> g_body;

int Entry(int16_t selector, FilterRecord* record, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == kFilterSelectorStart && g_body) {
    g_body(record);
    EmptyHostRects(record);
  }
  return 0;
}

// A 6000 x 4000 photo: a sample photograph enlarged (nearest neighbour).
Document& Photo() {
  static Document doc = [] {
    const char* dir = std::getenv("TAV_SOURCE_DIR");
    Document small = ReadImageFile(std::string(dir ? dir : ".") + "/resources/samples/coffee.png");
    Document big;
    big.layer = Image::Make(6000, 4000, 8, kPlColourRGB, false);
    const int32_t sw = small.layer.width, sh = small.layer.height;
    for (int p = 0; p < 3; ++p)
      for (int32_t y = 0; y < 4000; ++y)
        for (int32_t x = 0; x < 6000; ++x)
          big.layer.planes[size_t(p)].Set(x, y, small.layer.planes[size_t(p)].At(x * sw / 6000, y * sh / 4000));
    return big;
  }();
  return doc;
}

struct Case {
  const char* id;
  const char* parameter;
  int a, b;
  const char* presetName;  // set once before measuring, or null
  int preset;
};

const Case kCases[] = {
    {"lup3::Foliage", "slider1val", 30, 70, nullptr, 0},
    {"lup3::FilmEffectsFT", "strength", 40, 60, "filmtypecombobox", 9},  // extra-coarse grain
};

void ParameterToLastTile(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  state.SetLabel(c.id);
  HandleSystem handles;
  Recorder recorder;
  FilterHost host(&handles, &recorder);
  host.SetDocument(&Photo());
  g_body = [&](FilterRecord* record) {
    previewrig::Rig rig(record, c.id, wxSize(1000, 700));
    if (!rig.Ok()) {
      state.SkipWithError("the pipeline could not be built");
      return;
    }
    if (c.presetName) rig.SetInt(c.presetName, c.preset);
    rig.EnqueueTiles();
    if (!rig.RunUntilIdle()) {
      state.SkipWithError("a job never completed");
      return;
    }
    // The same work directly, on this thread.
    PreviewBufferFiltered* whole = rig.Source()->GetFilteredBuffer();
    auto t0 = Clock::now();
    whole->Update(false);
    whole->Preprocess();
    whole->StartUpdate();
    whole->Recompute();
    const double wholeMs = Ms(Clock::now() - t0);
    t0 = Clock::now();
    int32_t status = 0;
    for (auto& tile : rig.Tiles()) {
      tile->filtered->StartUpdate();
      status |= rig.Object()->FilterBuffer(tile->filtered, tile->filtered->GetFilterData());
    }
    const double tilesMs = Ms(Clock::now() - t0);
    if (status != 0) {
      state.SkipWithError("the filter failed on a tile");
      return;
    }

    double firstTileSum = 0;
    int value = c.a;
    for (auto _ : state) {
      value = value == c.a ? c.b : c.a;
      const auto start = Clock::now();
      rig.SetInt(c.parameter, value);
      double firstTile = -1;
      while (rig.Manager()->IsBusy() || rig.Manager()->GetQueueLength() != 0) {
        PreviewBuffer* running = rig.Manager()->GetRunningJob();
        if (!rig.HandleOne(60000)) {
          state.SkipWithError("a job never completed");
          return;
        }
        if (firstTile < 0 && running && running != whole) firstTile = Ms(Clock::now() - start);
      }
      state.SetIterationTime(Ms(Clock::now() - start) / 1000.0);
      firstTileSum += firstTile;
    }
    state.counters["whole_ms"] = wholeMs;
    state.counters["tiles_ms"] = tilesMs;
    state.counters["tiles"] = double(rig.Tiles().size());
    state.counters["first_tile_ms"] = state.iterations() ? firstTileSum / double(state.iterations()) : 0.0;
  };
  RunRequest request;
  request.sequence = Sequence::kRepeat;
  host.Run(Entry, request);
  g_body = nullptr;
}

}  // namespace

BENCHMARK(ParameterToLastTile)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

int main(int argc, char** argv) {
  wxInitialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PreviewBufferFilterThread::WaitUntilNoneLive(10000);
  wxUninitialize();
  return 0;
}
