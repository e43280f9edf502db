// The shared "selection" control-point type, whose slider carries an image (needs a display).
#include <gtest/gtest.h>
#include <wx/image.h>

#include "ControlPointType.h"
#include "Localizer/Localizer.h"

namespace {

TEST(SelectionType, SharedUntilDeletedWithItsOpacitySlider) {
  // The text is loaded before the type is first built, because the slider's tooltip is a plain
  // field that is compared with this text below.
  Localizer::Create("en", "us", true);
  Localizer::LoadText(std::string(R"(<localization><key name="SelectionCP"><key name="Opacity">
<key name="Tooltip"><language regioncode="en:us">Opacity</language></key></key></key></localization>)"),
                      std::string("@VUROziz"));
  ControlPointType* selection = ControlPointType::GetSelectionType();
  ASSERT_NE(nullptr, selection);
  // Repeated calls return the same object, so pointers taken from it, such as opacity, are valid
  // only until DeleteSelectionType.
  EXPECT_EQ(selection, ControlPointType::GetSelectionType());
  EXPECT_EQ("selection", selection->GetName());
  EXPECT_EQ("", selection->GetTooltip());
  ASSERT_EQ(1u, selection->GetSliderCount());

  const ControlPointSlider* opacity = selection->GetSliderByName("opacity");
  ASSERT_NE(nullptr, opacity);
  EXPECT_EQ(opacity, selection->GetSlider(0));
  EXPECT_EQ("opacity", opacity->name);
  EXPECT_EQ("", opacity->labelText);
  EXPECT_EQ("%", opacity->unit);
  EXPECT_EQ(0.0, opacity->minValue);
  EXPECT_EQ(100.0, opacity->maxValue);
  EXPECT_FALSE(opacity->hasProposedRange);
  EXPECT_TRUE(opacity->integerValues);
  EXPECT_EQ(0.0, opacity->increment);
  EXPECT_EQ("Opacity", opacity->tooltip);
  // The image stands in for the label, whose text is empty.
  ASSERT_TRUE(opacity->labelImage.IsOk());
  EXPECT_EQ(7, opacity->labelImage.GetWidth());
  EXPECT_EQ(7, opacity->labelImage.GetHeight());
  // Alpha is read from a wxImage copy; pixel (3, 3) is the centre of the 7 by 7 icon.
  const wxImage icon = opacity->labelImage.ConvertToImage();
  EXPECT_TRUE(icon.HasAlpha());
  EXPECT_EQ(0, icon.GetAlpha(0, 0));  // the corners are transparent
  EXPECT_EQ(255, icon.GetAlpha(3, 3));

  // Every point also has the built-in size slider.
  EXPECT_EQ("size", selection->GetSlider(-1)->name);

  ControlPointType::DeleteSelectionType();
  ControlPointType::DeleteSelectionType();  // a second delete finds nothing
  // The new address is not compared with the old one, since the allocator may hand out the same
  // memory again.
  ControlPointType* rebuilt = ControlPointType::GetSelectionType();
  ASSERT_NE(nullptr, rebuilt);
  EXPECT_EQ(1u, rebuilt->GetSliderCount());
  ControlPointType::DeleteSelectionType();
  Localizer::Destroy();
}

}  // namespace
