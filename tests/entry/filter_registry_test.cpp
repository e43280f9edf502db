// The entry's view of the filter registry over the module's filters: the registry's filter
// objects as the render sees them, and the control-point types the dialog fills.
#include <gtest/gtest.h>

#include <memory>

#include "ControlPointType.h"
#include "DynamicParametersHostIPM.h"
#include "EntryServices.h"
#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"

namespace {

class EntryFilterRegistry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Localizer::Create("en", "us", true); }
  static void TearDownTestSuite() { Localizer::Destroy(); }

  std::unique_ptr<EntryRegistry> Make(int imageMode) {
    EntryRegistryArgs args;
    args.store = &store;
    args.imageSize = tavSize{40, 30};
    args.filterRect = tavRect{0, 0, 40, 30};
    args.imageMode = imageMode;
    std::unique_ptr<EntryRegistry> registry = CreateFilterRegistry(args);
    EXPECT_EQ(0, registry->Load("", true));
    return registry;
  }

  DynamicParametersHostIPM store;
};

TEST_F(EntryFilterRegistry, FilterObjectsComeFromTheRegistryOncePerLoad) {
  std::unique_ptr<EntryRegistry> registry = Make(10);
  RenderFilterObject* object = registry->GetFilterObject("lup3::Foliage");
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(object, registry->GetFilterObject("lup3::Foliage"));
  EXPECT_EQ(11, object->GetImageMode());
  EXPECT_TRUE(object->SupportsImageMode(11));
  EXPECT_EQ(nullptr, registry->GetFilterObject("lup3::Missing"));

  // A new load releases the filters: the objects asked for afterwards run the new instances.
  ASSERT_EQ(0, registry->Load("", true));
  object = registry->GetFilterObject("lup3::Foliage");
  ASSERT_NE(nullptr, object);
  const tavRect request{10, 10, 4, 4};
  const tavRect source = object->GetSourceRect(&request, 1);
  EXPECT_EQ(10, source.x);  // no control points: no margin around the request
  EXPECT_EQ(10, source.y);
  EXPECT_EQ(4, source.w);
  EXPECT_EQ(4, source.h);
}

TEST_F(EntryFilterRegistry, ControlPointTypesLiveWithTheRegistryAndTheSharedSelectionAfterIt) {
  std::unique_ptr<EntryRegistry> registry = Make(3);
  EXPECT_EQ(nullptr, registry->GetControlPointTypes("lup3::Missing"));
  ControlPointTypeMap* types = registry->GetControlPointTypes("lup3::Foliage");
  ASSERT_NE(nullptr, types);
  EXPECT_EQ(types, registry->GetControlPointTypes("lup3::Foliage"));
  EXPECT_TRUE(types->empty());

  ControlPointType* point = new ControlPointType("point", "");
  point->AddTextSlider("strength", "Strength", "", "%", "", 0.0, 100.0, 0.0, "", true);
  (*types)["point"] = point;
  ControlPointType* selection = ControlPointType::GetSelectionType();
  selection->BeginAdvancedSliders();  // marks this instance of the shared type
  ASSERT_EQ(1, selection->GetFirstAdvanced());
  (*types)["selection"] = selection;

  registry.reset();  // the entry's own types go; the shared one goes once, with the registry
  ControlPointType* rebuilt = ControlPointType::GetSelectionType();
  EXPECT_EQ(-1, rebuilt->GetFirstAdvanced());
  EXPECT_EQ(1u, rebuilt->GetSliderCount());
  ControlPointType::DeleteSelectionType();
}

}  // namespace
