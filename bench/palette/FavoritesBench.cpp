// The palette with a Favorites page of 0, 1024 or 20,000 entries: made, shown until it is painted
// and idle, then closed; and one favourite removed by a right-click (the file rewritten and the
// page built again), the palette answering again. A section of three full tabs, the entries
// naming its filters in turn; the delete question is not asked (the person said so before).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include "../../tests/gui_kit/KitTestSupport.h"
#include "BaseButton.h"
#include "DaubTool.h"
#include "Localizer/Localizer.h"
#include "PaletteButtons.h"
#include "PaletteTexts.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFilters = 48;
const char kProduct[] = "com.bench.palette";

fs::path Root() {
  static const fs::path root = fs::temp_directory_path() / ("bench_palette_favorites_" + std::to_string(::getpid()));
  return root;
}

std::unique_ptr<daub::SectionRecord> MakeSection() {
  auto s = std::make_unique<daub::SectionRecord>();
  s->caption = "Effects";
  s->productId = kProduct;
  for (const char* tab : {"A", "B", "C", "Favorites"}) {
    s->tabCaptions.push_back(tab);
    s->tabFilterCounts.push_back(std::string(tab) == "Favorites" ? 0 : 16);
  }
  for (int n = 0; n < kFilters; ++n) {
    auto f = std::make_unique<daub::FilterEntry>();
    f->name = "E " + std::to_string(n);
    f->stringId = "lup3zurovivu";
    f->params = {"str:SelectedFilter=lup3::E" + std::to_string(n), "int:dummy=1"};
    s->filters.push_back(std::move(f));
  }
  return s;
}

void WriteFavourites(int entries) {
  std::string list;
  for (int n = 0; n < entries; ++n) list += "lup3::E" + std::to_string(n % kFilters) + ",";
  std::ofstream(Root() / "config" / (std::string(kProduct) + ".favs")) << "FavoriteFilters=" << list << "\n";
}

struct Palette {
  std::unique_ptr<daub::SectionRecord> section = MakeSection();
  daub::PaletteHostCallbacks callbacks;
  daub::DaubTool* window = nullptr;
  Palette() {
    window = new daub::DaubTool(nullptr, nullptr, &callbacks, {section.get()}, {kFilters});
    window->ShowPalette();
    kittest::WaitFor([this] { return !window->IsPlacing(); });
    kittest::Pump();
  }
  ~Palette() {
    window->DestroyNow();
    kittest::Pump();
  }
};

void BM_OpenAndClose(benchmark::State& state) {
  WriteFavourites(int(state.range(0)));
  for (auto _ : state) {
    Palette palette;
    benchmark::DoNotOptimize(palette.window);
  }
}

void BM_RemoveOne(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    WriteFavourites(int(state.range(0)));
    {
      Palette palette;
      const std::vector<daub::DPFilterButton*>& buttons = palette.window->GetFilterButtons();
      // The first favourite's button on the page.
      daub::DPFilterButton* favourite = buttons[kFilters];
      state.ResumeTiming();
      wxCommandEvent click(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED, favourite->GetId());
      click.SetEventObject(favourite);
      favourite->GetEventHandler()->ProcessEvent(click);
      kittest::Pump();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

BENCHMARK(BM_OpenAndClose)->Arg(0)->Arg(1024)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemoveOne)->Arg(0 + 16)->Arg(1024)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "the palette's benchmark shows windows: run it on a display (xvfb-run -a)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  Localizer::CreateWithTag("en", "us", "us", true);
  Localizer::LoadText(daub::BuiltInDaubKitTable(), "@DaubKit");
  fs::remove_all(Root());
  fs::create_directories(Root() / "config");
  ::setenv("XDG_CONFIG_HOME", (Root() / "config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (Root() / "system").c_str(), 1);
  auto* prefs = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
  // A person who said not to be asked again before a favourite is removed.
  prefs->Write("@Common.DialogButtons.NotAgain.Label", false);
  delete wxConfigBase::Set(prefs);
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  delete wxConfigBase::Set(nullptr);
  Localizer::Destroy();
  fs::remove_all(Root());
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
