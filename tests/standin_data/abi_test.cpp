// Layout of the plug-in interface records (the fixed sizes are also static_asserts).
#include <gtest/gtest.h>

#include <cstddef>

#include "pl/filter_abi.h"

// Pins the binary layout and numeric codes that plug-ins and the host must agree on. The three C
// functions declared here return sizes and a code as a C compiler computes them, and the first two
// tests compare those with literals or with the C++ values, so a difference between the two
// languages shows up as a failure. The last test checks the image mode lookup in both directions.
extern "C" size_t AbiSizeOfColorServicesInfoInC(void);
extern "C" size_t AbiSizeOfBigDocumentInC(void);
extern "C" uint32_t AbiFourCCInC(void);

TEST(FilterAbi, ColourServicesRecordLayout) {
  EXPECT_EQ(sizeof(ColorServicesInfo), 56u);
  EXPECT_EQ(AbiSizeOfColorServicesInfoInC(), 56u);
  EXPECT_EQ(offsetof(ColorServicesInfo, infoSize), 0u);
  EXPECT_EQ(offsetof(ColorServicesInfo, selector), 4u);
  EXPECT_EQ(offsetof(ColorServicesInfo, sourceSpace), 6u);
  EXPECT_EQ(offsetof(ColorServicesInfo, resultSpace), 8u);
  EXPECT_EQ(offsetof(ColorServicesInfo, resultGamutValid), 10u);
  EXPECT_EQ(offsetof(ColorServicesInfo, resultInGamut), 11u);
  // The previous field starts at 11 and this one at 16, so the offsets in between are a gap to
  // preserve. The last field starts at 48, which leaves 8 bytes up to the total of 56.
  EXPECT_EQ(offsetof(ColorServicesInfo, reservedSourceInfo), 16u);
  EXPECT_EQ(offsetof(ColorServicesInfo, reservedResultInfo), 24u);
  EXPECT_EQ(offsetof(ColorServicesInfo, colorComponents), 32u);
  EXPECT_EQ(offsetof(ColorServicesInfo, reservedInfo), 40u);
  EXPECT_EQ(offsetof(ColorServicesInfo, selectorParameter), 48u);
}

TEST(FilterAbi, BigDocumentAndCodes) {
  EXPECT_EQ(AbiSizeOfBigDocumentInC(), sizeof(BigDocumentStruct));
  EXPECT_EQ(offsetof(BigDocumentStruct, imageSize32), 4u);
  EXPECT_EQ(offsetof(BigDocumentStruct, wholeSize32), 84u);
  EXPECT_EQ(AbiFourCCInC(), pl::FourCC("dRes"));
  // The first character lands in the highest byte: 'N' is 0x4E, 't' 0x74, 'f' 0x66 and 'y' 0x79.
  EXPECT_EQ(pl::FourCC("Ntfy"), 0x4E746679u);
  EXPECT_EQ(PL_HOST_SIGNATURE, 0x3842494Du);
  EXPECT_EQ(PL_TYPE_TEXT, pl::FourCC("TEXT"));
  EXPECT_EQ(PL_TYPE_OBJECT, pl::FourCC("Objc"));
  EXPECT_EQ(kPlErrBadParameters, -30100);
  EXPECT_EQ(kPlErrOutOfMemory, -108);
  EXPECT_EQ(kPlErrUserCancelled, -128);
  EXPECT_EQ(kPlErrParam, -50);
  EXPECT_EQ(kPlErrSuiteMissing, -30900);
  EXPECT_EQ(kPlErrNoColourServices, -1715);
}

TEST(FilterAbi, ImageModeTable) {
  struct Case {
    int16_t mode;
    PlColourKind colour;
    int bits, planes;
  };
  const Case cases[] = {{1, kPlColourGrey, 8, 1},   {3, kPlColourRGB, 8, 3},   {4, kPlColourCMYK, 8, 4},
                        {9, kPlColourLab, 8, 3},    {10, kPlColourGrey, 16, 1}, {11, kPlColourRGB, 16, 3},
                        {12, kPlColourLab, 16, 3},  {13, kPlColourCMYK, 16, 4}};
  for (const Case& c : cases) {
    const PlImageModeInfo* info = pl::ImageModeInfoFor(c.mode);
    // Ends the test on a null result, since the checks below dereference the pointer.
    ASSERT_NE(info, nullptr) << c.mode;
    EXPECT_EQ(info->colour, c.colour) << c.mode;
    EXPECT_EQ(info->bits, c.bits) << c.mode;
    EXPECT_EQ(info->planes, c.planes) << c.mode;
    // The reverse lookup must return the same number: mode 11 gives RGB at 16 bits, and RGB at 16
    // bits gives 11 again.
    EXPECT_EQ(pl::ImageModeFor(c.colour, c.bits), c.mode);
  }
  for (int16_t unsupported : {0, 2, 5, 6, 7, 8, 14})
    EXPECT_EQ(pl::ImageModeInfoFor(unsupported), nullptr) << unsupported;
  // A missing mode is reported as -1 here, while the opposite lookup reports it with a null
  // pointer.
  EXPECT_EQ(pl::ImageModeFor(kPlColourRGB, 32), -1);
}
