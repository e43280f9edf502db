#include <vector>

#include <gtest/gtest.h>

#include "DataParams.h"

namespace {

// A 2 x 2, 24-bit BMP file: rows bottom-up, each padded to 4 bytes.
std::vector<unsigned char> TinyBmp() {
  std::vector<unsigned char> b = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,      // file header: size 70, pixels at 54
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,   // info header: 2 x 2, 1 plane, 24 bits
      0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 255, 0, 255, 0, 0, 0,                          // bottom row: red, green (BGR), padding
      255, 0, 0, 255, 255, 255, 0, 0,                      // top row: blue, white, padding
  };
  return b;
}

TEST(BmpHandleParamBitmap, DecodesTheEmbeddedBytes) {
  static const std::vector<unsigned char> bytes = TinyBmp();
  static const _tavBitmapHandle entry{7, bytes.data(), int32_t(bytes.size())};
  const wxBitmap bitmap = BmpHandleParam(&entry).GetBitmap();
  ASSERT_TRUE(bitmap.IsOk());
  EXPECT_EQ(2, bitmap.GetWidth());
  EXPECT_EQ(2, bitmap.GetHeight());
  const wxImage image = bitmap.ConvertToImage();
  EXPECT_EQ(255, image.GetRed(0, 1));   // bottom-left red
  EXPECT_EQ(255, image.GetBlue(0, 0));  // top-left blue

  EXPECT_FALSE(BmpHandleParam().GetBitmap().IsOk());
  static const unsigned char junk[8] = {'B', 'M', 1, 2, 3, 4, 5, 6};
  static const _tavBitmapHandle broken{8, junk, 8};
  EXPECT_FALSE(BmpHandleParam(&broken).GetBitmap().IsOk());
}

}  // namespace
