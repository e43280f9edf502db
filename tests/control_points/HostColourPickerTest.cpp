// The host's colour picker run from the invisible modal dialog, against the stand-in host's colour
// services: a chosen colour, a cancel, a host without services and a dialog without a record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HostColourPicker.h"
#include "KitTestSupport.h"
#include "standin/engine/host.h"
#include "standin/engine/recorder.h"
#include "standin/handles.h"

namespace {

standin::FilterHost* g_host = nullptr;
std::string g_prompt;

int16_t HostServices(ColorServicesInfo* info) {
  // The prompt is a Pascal string: the first byte is the length and the text starts after it, so
  // "Color Picker" has 12 in p[0].
  const unsigned char* p = info->selectorParameter.prompt;
  g_prompt = p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
  return g_host->ColourServices(info);
}

class HostColourPicker : public kittest::KitTest {
 protected:
  void SetUp() override {
    kittest::KitTest::SetUp();
    host = std::make_unique<standin::FilterHost>(&handles, &recorder);
    g_host = host.get();
    record.colorServices = HostServices;
    g_prompt.clear();
  }
  void TearDown() override {
    // Cleared before the host is destroyed, so the global never points at a dead object.
    g_host = nullptr;
    host.reset();
    kittest::KitTest::TearDown();
  }
  int Run(FilterRecord* r, int16_t* colour) {
    auto* dialog = new PSColourPickerDialogMac(frame(), r, 0, colour);
    EXPECT_EQ("Colorpicker", dialog->GetTitle());
    EXPECT_EQ("dialog", dialog->GetName());
    const int result = dialog->ShowModal();
    dialog->Destroy();
    kittest::Pump();
    return result;
  }

  // The host is built with pointers to handles and recorder; declared before it, they also outlive
  // it.
  standin::HandleSystem handles;
  standin::Recorder recorder;
  std::unique_ptr<standin::FilterHost> host;
  FilterRecord record{};
};

TEST_F(HostColourPicker, AChosenColourEndsTheLoopWithZeroAndTheNewComponents) {
  host->QueuePick({false, {12, 200, 99}});
  int16_t colour[4] = {128, 128, 128, 0};
  EXPECT_EQ(0, Run(&record, colour));
  EXPECT_EQ(12, colour[0]);
  EXPECT_EQ(200, colour[1]);
  EXPECT_EQ(99, colour[2]);
  EXPECT_EQ("Color Picker", g_prompt);
}

TEST_F(HostColourPicker, ACancelOrAHostWithoutServicesLeavesTheColourAlone) {
  struct Case {
    const char* what;
    bool services;
    int result;
  };
  const Case cases[] = {{"cancelled", true, -128}, {"no colour services", false, -1715}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The zeros must not reach the colour array. Without services the queued pick is simply not
    // asked for.
    host->QueuePick({true, {0, 0, 0}});
    record.colorServices = c.services ? HostServices : nullptr;
    int16_t colour[4] = {10, 20, 30, 0};
    EXPECT_EQ(c.result, Run(&record, colour));
    EXPECT_EQ(10, colour[0]);
    EXPECT_EQ(20, colour[1]);
    EXPECT_EQ(30, colour[2]);
  }
}

TEST_F(HostColourPicker, WithoutARecordTheDialogEndsAtOnceWithZero) {
  int16_t colour[4] = {1, 2, 3, 0};
  EXPECT_EQ(0, Run(nullptr, colour));
  EXPECT_EQ(1, colour[0]);
  EXPECT_EQ(3, colour[2]);
  // A missing colour array ends with zero as well, the same result as a chosen colour.
  EXPECT_EQ(0, Run(&record, nullptr));
}

}  // namespace
