// Reading the stored configuration files at the sizes their readers take: a favourites file of
// 1 MiB shaped like the favourites fuzz target's long seed (a FavoriteFilters value of half of it,
// then groups of short lines) and quick-save slot files of 1 to 16 MiB, beside the slot files read
// as before, through the toolkit's memory stream, which grows its buffer a kilobyte at a time. With
// glibc's allocator that growth mostly stays in place; under the sanitizers' allocators (./scripts/asan,
// ./scripts/fuzz) each step copies the text, so there the stream's time grows with the square of the size.
//   build/bench/config/bench_config_read
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "ConfigText.h"
#include "FavoritesFile.h"
#include "QuickSaveSlots.h"

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/config-read-benchXXXXXX";
    return std::string(::mkdtemp(pattern));
  }();
  return dir;
}

// size bytes: for favourites a long list first, then groups of twenty short keys.
std::string Text(size_t size, bool favourites) {
  std::string text;
  if (favourites) {
    text = "FavoriteFilters=";
    for (int n = 0; text.size() < size / 2; ++n) text += "lup3::Filter" + std::to_string(n) + ",";
    text += "\n";
  }
  for (int g = 1; text.size() < size; ++g) {
    text += "[Group" + std::to_string(g) + "]\n";
    for (int k = 0; k < 20; ++k) text += "__SLOTNAME" + std::to_string(k % 4 + 1) + "=Slot " + std::to_string(g) + "\n";
  }
  text.resize(size);
  return text;
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void FavouritesRead(benchmark::State& state) {
  const std::string user = Folder() + "/user";
  ::mkdir(user.c_str(), 0700);
  Put(user + "/com.tav.bench.favs", Text(size_t(state.range(0)), true));
  for (auto _ : state)
    benchmark::DoNotOptimize(favorites::Read("com.tav.bench", favorites::Folders{Folder() + "/none", user}));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void SlotFileOpen(benchmark::State& state) {
  const std::string data = Folder() + "/data";
  ::mkdir(data.c_str(), 0700);
  Put(data + "/Bench.qss", Text(size_t(state.range(0)), false));
  for (auto _ : state) benchmark::DoNotOptimize(quicksave::OpenSlotFile("lup3::Bench", data, Folder()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// The slot file read as before: the same text handed to the toolkit through its memory stream.
void SlotFileOpenThroughStream(benchmark::State& state) {
  const std::string data = Folder() + "/data";
  ::mkdir(data.c_str(), 0700);
  const std::string file = data + "/Stream.qss";
  Put(file, Text(size_t(state.range(0)), false));
  wxLogNull quiet;
  for (auto _ : state) {
    std::string text;
    configtext::ReadConfigText(wxString::FromUTF8(file), size_t(16) << 20, true, &text);
    wxMemoryInputStream stream(text.data(), text.size());
    configtext::StoredConfig config(stream, wxString::FromUTF8(file), size_t(16) << 20);
    benchmark::DoNotOptimize(config.GetNumberOfGroups());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(FavouritesRead)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(SlotFileOpen)->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(SlotFileOpenThroughStream)->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInitializerFunction(nullptr);
  wxInitializer toolkit;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + Folder() + "'").c_str());
  return 0;
}
