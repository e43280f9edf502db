// Replays the description fuzzer's regression inputs: each must build a panel, or refuse with a
// message, without a crash, a toolkit assertion or a control outside its range.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/mstream.h>

#include "XmlUiTestSupport.h"

using namespace xmluitest;

namespace {

// Sends each regular file of the corpus folder through a full cycle: load, build, lay out, collect
// the control-point types, unload. One builder serves the whole run, so whatever a file leaves
// behind in it meets the next one. Building and collecting are tried even after a refused load and
// must cope with that.
class DescriptionCorpus : public Builder {};

TEST_F(DescriptionCorpus, RegressionInputsBuildOrAreRefusedCleanly) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TAV_CORPUS_DIR))) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    wxMemoryInputStream stream(data.data(), data.size());
    const bool loaded = builder->LoadDescription(stream, "lup3::Fuzz");
    if (!loaded) {
      EXPECT_FALSE(builder->GetProblems().empty());
    }
    wxPanel* panel = builder->Build(host, 0, "lup3::Fuzz");
    if (panel) {
      // A real size makes the sizers place the controls.
      panel->SetSize(wxSize(300, 400));
      panel->Layout();
    }
    ControlPointTypeMap types;
    builder->StoreControlPointTypes(&types);
    // The collected types belong to this loop and are deleted after the check, except the shared
    // selection type.
    for (auto& t : types) {
      for (uint64_t i = 0; i < t.second->GetSliderCount(); ++i) {
        const ControlPointSlider* s = t.second->GetSlider(int32_t(i));
        EXPECT_LE(s->minValue, s->maxValue);
        EXPECT_LE(s->minValue, s->minProposed);
        EXPECT_LE(s->maxProposed, s->maxValue);
      }
      if (t.second != ControlPointType::GetSelectionType()) delete t.second;
    }
    builder->UnloadDescription();
    if (panel) panel->Destroy();
    ++replayed;
  }
  // Without this an empty folder would pass unnoticed.
  EXPECT_GT(replayed, 0);
}

}  // namespace
