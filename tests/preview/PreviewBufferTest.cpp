// The preview buffer base: layouts and strides, data access, validity, links, the second
// representation and the display copy; filtered buffers' user counting.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ColourConverter.h"
#include "PreviewBuffer.h"
#include "PreviewBufferFiltered.h"
#include "PreviewBufferPS.h"
#include "PreviewTestBuffers.h"

namespace {

// Counts its notifications and, by default, removes itself from within the call, which changes the
// buffer's list of links while NotifyLinks is going through it.
class Link : public PreviewBufferLink {
 public:
  void OnBufferChanged(PreviewBuffer* buffer, int how) override {
    ++calls;
    lastHow = how;
    if (removeSelf) buffer->RemoveUser(this);
  }
  bool removeSelf = true;
  int calls = 0, lastHow = -1;
};

// The position rounds down while the size rounds up: 5 / 4 and 7 / 4 give 1, and 10 / 4 and 11 / 4
// give 3. Rounding the size down would lose the partial blocks at the edge.
TEST(PreviewBuffer, ScaledRectangleRoundsSizesUp) {
  TestBuffer b(wxRect(5, 7, 10, 11), 4, 0, 3);
  EXPECT_EQ(wxRect(1, 1, 3, 3), b.GetScaledRect());
  TestBuffer one(wxRect(0, 0, 1, 1), 8, 5, 3);
  EXPECT_EQ(wxRect(0, 0, 1, 1), one.GetScaledRect());
}

TEST(PreviewBuffer, LayoutsGiveTheStridesOfTheTable) {
  struct Case {
    int channels, bytes, layout, width;
    int64_t column, row, plane, size;  // size for H = 2
  };
  // Rows are padded to a multiple of 16 bytes, and the size has 15 spare bytes so that the start
  // can be moved to a 16-byte boundary. Three channels of width 5 in layout 5 give rows of 16,
  // planes of 16 * 2 = 32 and 3 * 32 + 15 = 111 bytes. Layout 2 puts the channels of a row side by
  // side instead, 5 bytes apart.
  const Case cases[] = {
      {3, 1, 0, 5, 3, 16, 1, 16 * 2 + 15},
      {3, 1, 1, 5, 3, 16, 1, 16 * 2 + 15},
      {3, 1, 2, 5, 1, 16, 5, 16 * 2 + 15},
      {3, 1, 5, 5, 1, 16, 16 * 2, 48 * 2 + 15},
      {4, 2, 0, 3, 8, 32, 2, 32 * 2 + 15},
      {1, 2, 5, 9, 2, 32, 64, 64 + 15},
  };
  for (const Case& c : cases) {
    int64_t column = 0, row = 0, plane = 0, size = 0;
    ASSERT_TRUE(PreviewBuffer::ComputeLayout(wxSize(c.width, 2), c.channels, c.bytes, c.layout, &column, &row, &plane,
                                             &size));
    EXPECT_EQ(c.column, column) << c.layout;
    EXPECT_EQ(c.row, row) << c.layout;
    EXPECT_EQ(c.plane, plane) << c.layout;
    EXPECT_EQ(c.size, size) << c.layout;
  }
  // Layouts outside the table are refused before anything is written, so a caller's variables keep
  // their values. Null is accepted for each output that is not wanted.
  for (int layout : {3, 4, 6, -1}) {
    int64_t row = -5;
    EXPECT_FALSE(PreviewBuffer::ComputeLayout(wxSize(4, 4), 3, 1, layout, nullptr, &row, nullptr, nullptr));
    EXPECT_EQ(-5, row);
  }
  // Strides that do not fit the accessors' 32-bit strides make no layout.
  EXPECT_FALSE(PreviewBuffer::ComputeLayout(wxSize(1 << 30, 2), 4, 2, 0, nullptr, nullptr, nullptr, nullptr));
}

TEST(PreviewBuffer, StorageIsAlignedAndUnknownFormatsGetNone) {
  TestBuffer b(wxRect(0, 0, 21, 9), 1, 5, 11);
  // Storage alone is enough for GetRectData; it does not ask whether the pixels have been filled.
  // A row of 21 two-byte samples takes 42 bytes and is padded to 48.
  b.AllocateStorage();
  void* data = nullptr;
  int column = 0, row = 0, plane = 0;
  ASSERT_TRUE(b.GetRectData(b.GetRect(), 1, &data, &column, &row, &plane, false));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % 16);
  EXPECT_EQ(0, row % 16);
  EXPECT_EQ(2, column);
  // An unknown mode has 0 channels, so no storage can be sized for it. An unknown layout fails in
  // the same way, and then even GetValidRectData gives nothing.
  TestBuffer badMode(wxRect(0, 0, 4, 4), 1, 0, 7);
  EXPECT_EQ(0, badMode.GetChannels(false));
  badMode.AllocateStorage();
  EXPECT_FALSE(badMode.HasStorage());
  TestBuffer badLayout(wxRect(0, 0, 4, 4), 1, 3, 3);
  EXPECT_FALSE(badLayout.Recompute());
  EXPECT_FALSE(badLayout.GetValidRectData(badLayout.GetRect(), 1, &data, nullptr, nullptr, nullptr, false));
}

TEST(PreviewBuffer, AccessorsRefuseAreasBeyondTheBuffer) {
  TestBuffer b(wxRect(10, 20, 8, 6), 2, 0, 4);
  b.EnableDisplayCopy(nullptr);
  b.Recompute();
  const wxRect beyond(12, 20, 7, 2);  // its last column is one to the right of the buffer
  // A marker value rather than null, so that the later comparison can show that a refused request
  // leaves the caller's pointer alone.
  void* data = reinterpret_cast<void*>(1);
  uint8_t* copy = nullptr;
  int16_t values[4] = {};
  EXPECT_FALSE(b.GetRectData(beyond, 2, &data, nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(b.GetValidRectData(beyond, 2, &data, nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(b.GetDisplayCopyData(beyond, 2, &copy, nullptr, nullptr, nullptr));
  // The buffer covers x = 10 to 17, so 18 is the first column outside; positions are in unscaled
  // image pixels here too.
  EXPECT_FALSE(b.GetPixel(wxPoint(18, 20), values, false));
  EXPECT_EQ(reinterpret_cast<void*>(1), data);
  EXPECT_FALSE(b.GetRectData(wxRect(12, 20, 6, 2), 1, &data, nullptr, nullptr, nullptr, false));  // wrong scale
  // Inside: the pointer of (x - rect.x) / scale, (y - rect.y) / scale.
  void* first = nullptr;
  int row = 0, column = 0;
  ASSERT_TRUE(b.GetRectData(b.GetRect(), 2, &first, &column, &row, nullptr, false));
  // The point (14, 24) lies (14 - 10) / 2 = 2 columns and (24 - 20) / 2 = 2 rows into the buffer.
  ASSERT_TRUE(b.GetRectData(wxRect(14, 24, 4, 2), 2, &data, nullptr, nullptr, nullptr, false));
  EXPECT_EQ(static_cast<uint8_t*>(first) + 2 * column + 2 * row, data);
  // The display copy is packed with 3 bytes per pixel and no row padding, so its 4-pixel rows take
  // 12 bytes. The strides of the main storage must not be used with it.
  ASSERT_TRUE(b.GetDisplayCopyData(wxRect(14, 24, 4, 2), 2, &copy, &column, &row, nullptr));
  EXPECT_EQ(3, column);
  EXPECT_EQ(4 * 3, row);
}

TEST(PreviewBuffer, FailedFillStillGivesTheStorage) {
  TestBuffer b(wxRect(0, 0, 4, 4), 1, 0, 3, false);
  void* data = nullptr;
  // True means that there is storage to read, not that the fill worked. Callers that need correct
  // pixels have to check IsValid as well.
  EXPECT_TRUE(b.GetValidRectData(b.GetRect(), 1, &data, nullptr, nullptr, nullptr, false));
  EXPECT_NE(nullptr, data);
  EXPECT_FALSE(b.IsValid());
  EXPECT_EQ(0, b.GetGeneration());
  EXPECT_TRUE(b.IsUpToDate());  // the fill started
  EXPECT_EQ(1, b.prepares);
}

TEST(PreviewBuffer, ValidityGenerationAndOutdatedFollowTheFills) {
  TestBuffer b(wxRect(0, 0, 4, 4), 1, 5, 3);
  EXPECT_FALSE(b.IsValid());
  EXPECT_FALSE(b.IsUpToDate());
  // Up to date means that no newer request is waiting. It is set when an update starts, before any
  // pixels are valid, so a change arriving during the fill can mark the buffer outdated again.
  b.StartUpdate();
  EXPECT_TRUE(b.IsUpToDate());
  EXPECT_TRUE(b.Recompute());
  EXPECT_TRUE(b.IsReady());
  // Busy and valid are separate states: the pixels stay, but IsReady is false until MarkIdle.
  b.MarkBusy(true);
  EXPECT_TRUE(b.IsValid());
  EXPECT_FALSE(b.IsReady());
  b.MarkIdle();
  // With false, the update just marks the buffer outdated and estimates its cost, leaving the
  // generation at 1. With true it recomputes at once, which is the second and last fill counted
  // below.
  b.Update(false);
  EXPECT_FALSE(b.IsUpToDate());
  EXPECT_EQ(7, b.GetCost());
  EXPECT_EQ(1, b.GetGeneration());
  EXPECT_TRUE(b.IsValid());  // the pixels stay until the recomputation
  b.Update(true);
  EXPECT_EQ(2, b.GetGeneration());
  EXPECT_TRUE(b.IsUpToDate());
  // A valid buffer is not filled again for data access.
  EXPECT_TRUE(b.GetValidRectData(b.GetRect(), 1, nullptr, nullptr, nullptr, nullptr, false));
  EXPECT_EQ(2, b.fills);
}

TEST(PreviewBuffer, SixteenBitPixelsReadAsEightBits) {
  TestBuffer b(wxRect(0, 0, 2, 1), 1, 0, 10);
  b.Recompute();
  void* data = nullptr;
  ASSERT_TRUE(b.GetRectData(b.GetRect(), 1, &data, nullptr, nullptr, nullptr, false));
  // The 16-bit range ends at 32768, not 65535. 16384 * 255 / 32768 = 127.5 is cut to 127 and 32768
  // gives 255; a plain shift by 7 would give 128 and 256.
  const uint16_t samples[2] = {16384, 32768};
  std::memcpy(data, samples, 4);
  // Preset to 9 to show that GetPixel writes zeros to the entries beyond the buffer's single
  // channel.
  int16_t v[4] = {9, 9, 9, 9};
  ASSERT_TRUE(b.GetPixel(wxPoint(0, 0), v, false));
  EXPECT_EQ(127, v[0]);
  EXPECT_EQ(0, v[1]);
  EXPECT_EQ(0, v[3]);
  ASSERT_TRUE(b.GetPixel(wxPoint(1, 0), v, false));
  EXPECT_EQ(255, v[0]);
}

TEST(PreviewBuffer, UsersAndLinks) {
  TestBuffer b(wxRect(0, 0, 4, 4), 1, 0, 3);
  // A null user is counted without a link: the buffer is in use, yet there is nobody to notify. It
  // has to be removed with null again.
  b.AddUser(nullptr);
  EXPECT_TRUE(b.IsInUse());
  EXPECT_EQ(0u, b.GetLinkCount());
  b.RemoveUser(nullptr);
  EXPECT_FALSE(b.IsInUse());

  Link links[3];
  for (Link& l : links) b.AddUser(&l);
  // The middle link stays while its neighbours leave during the call, so a loop that skipped an
  // entry after a removal would miss one of them.
  links[1].removeSelf = false;
  b.NotifyLinks(0);  // each once, also when one removes itself during its call
  for (Link& l : links) EXPECT_EQ(1, l.calls);
  EXPECT_EQ(1u, b.GetLinkCount());
  b.RemoveUser(&links[1]);
  for (Link& l : links) {
    l.removeSelf = true;
    l.calls = 0;
    b.AddUser(&l);
  }
  b.NotifyLinks(1);
  for (Link& l : links) {
    EXPECT_EQ(1, l.calls);
    EXPECT_EQ(1, l.lastHow);
  }
  EXPECT_EQ(0u, b.GetLinkCount());
  EXPECT_FALSE(b.IsInUse());
}

TEST(PreviewBuffer, DisplayCopyOnlyForModelsOtherThanRGB) {
  RecordingConverter converter;
  TestBuffer rgb(wxRect(0, 0, 4, 4), 1, 0, 3);
  // Asking for a display copy has no effect in mode 3, whose pixels need no conversion for
  // display, so the converter is not called either.
  rgb.EnableDisplayCopy(&converter);
  EXPECT_FALSE(rgb.HasDisplayCopy());
  rgb.Recompute();
  rgb.UpdateDisplayCopy();
  EXPECT_EQ(0, converter.toDisplay);

  TestBuffer grey(wxRect(0, 0, 3, 2), 1, 0, 1);
  grey.EnableDisplayCopy(&converter);
  ASSERT_TRUE(grey.HasDisplayCopy());
  grey.Recompute();
  void* data = nullptr;
  int row = 0;
  ASSERT_TRUE(grey.GetRectData(grey.GetRect(), 1, &data, nullptr, &row, nullptr, false));
  // Writes the pixel at (2, 1), one byte per pixel, directly into the storage. The copy does not
  // follow by itself; UpdateDisplayCopy has to run before 77 can be read from it.
  static_cast<uint8_t*>(data)[row + 2] = 77;
  grey.UpdateDisplayCopy();
  EXPECT_EQ(1, converter.toDisplay);
  EXPECT_EQ(2, converter.lastModel);
  uint8_t* copy = nullptr;
  ASSERT_TRUE(grey.GetDisplayCopyData(wxRect(2, 1, 1, 1), 1, &copy, nullptr, nullptr, nullptr));
  EXPECT_EQ(77, copy[0]);
}

TEST(PreviewBuffer, SecondRepresentationFollowsTheFills) {
  RecordingConverter converter;
  TestBuffer same(wxRect(0, 0, 4, 4), 1, 5, 3);
  // When the wanted mode equals the buffer's own, no second storage is made, and asking for the
  // converted form answers with the buffer's own format.
  same.SetConversionMode(3, &converter);
  EXPECT_FALSE(same.HasConversion());
  EXPECT_EQ(3, same.GetChannels(true));
  EXPECT_EQ(1, same.GetBytesPerChannel(true));

  TestBuffer cmyk(wxRect(0, 0, 4, 4), 1, 5, 13);
  cmyk.SetConversionMode(11, &converter);  // made before the first fill
  ASSERT_TRUE(cmyk.HasConversion());
  EXPECT_EQ(3, cmyk.GetChannels(true));
  EXPECT_EQ(4, cmyk.GetChannels(false));
  EXPECT_EQ(0, cmyk.GetColourModel(true));
  void* own = nullptr;
  void* conv = nullptr;
  int convPlane = 0, ownPlane = 0;
  // Allocation makes both storages but converts nothing, so the plain accessor can return
  // converted storage whose content is not yet meaningful. GetValidRectData fills first and then
  // converts.
  cmyk.AllocateStorage();
  ASSERT_TRUE(cmyk.GetRectData(cmyk.GetRect(), 1, &conv, nullptr, nullptr, &convPlane, true));
  ASSERT_TRUE(cmyk.GetRectData(cmyk.GetRect(), 1, &own, nullptr, nullptr, &ownPlane, false));
  EXPECT_NE(own, conv);
  EXPECT_EQ(0, converter.toRGB);
  ASSERT_TRUE(cmyk.GetValidRectData(cmyk.GetRect(), 1, &conv, nullptr, nullptr, nullptr, true));
  EXPECT_EQ(1, converter.toRGB);  // converted after the fill
  ASSERT_TRUE(cmyk.GetValidRectData(cmyk.GetRect(), 1, &conv, nullptr, nullptr, nullptr, true));
  EXPECT_EQ(1, converter.toRGB);  // once per generation
  // Goes the other way, writing the second representation back into the buffer's own colour model.
  cmyk.CommitConversion();
  EXPECT_EQ(1, converter.fromRGB);
  EXPECT_EQ(1, converter.lastModel);
}

TEST(PreviewBuffer, GreyAndPlaneConversions) {
  const uint8_t grey[2] = {10, 200};
  uint8_t planes[3][2] = {};
  // Strides are in bytes, also for 16-bit samples. Each grey value is repeated in all three
  // planes.
  SpreadGreyToPlanes(wxSize(2, 1), grey, 1, 1, 2, &planes[0][0], 1, 1, 2, 2);
  EXPECT_EQ(200, planes[2][1]);
  uint16_t deep[3][1] = {};
  // These helpers go from 8 to 16 bits by a shift of 8, so 10 becomes 2560. GetPixel uses another
  // scale, in which 32768 is full intensity.
  SpreadGreyToPlanes(wxSize(1, 1), grey, 1, 1, 2, &deep[0][0], 2, 2, 2, 2);
  EXPECT_EQ(10 << 8, deep[1][0]);
  const uint8_t rgb[3] = {10, 20, 31};
  uint8_t g8 = 0;
  // 61 / 3 is cut to 20. The 16-bit result is shifted after that cut, giving 5120. From 16 to 8
  // bits the sum is divided once by 3 * 256 = 768, so 90001 gives 117.
  AverageToGrey(wxSize(1, 1), rgb, 1, 1, 1, 1, &g8, 1, 1, 1);
  EXPECT_EQ(20, g8);
  uint16_t g16 = 0;
  AverageToGrey(wxSize(1, 1), rgb, 1, 1, 1, 1, &g16, 2, 2, 2);
  EXPECT_EQ(20 << 8, g16);
  const uint16_t rgb16[3] = {30000, 30000, 30001};
  AverageToGrey(wxSize(1, 1), rgb16, 2, 2, 2, 2, &g8, 1, 1, 1);
  EXPECT_EQ(90001 / 768, g8);
}

TEST(PreviewBufferFiltered, CountsAsOneUserOfItsSource) {
  TestBuffer source(wxRect(0, 0, 8, 8), 1, 5, 3);
  Link link;
  source.AddUser(&link);
  {
    // Both buffers count as users of the source without adding a link, so the link count stays at
    // 1. Their destructors take the count back, which is why the source is free once the link is
    // removed too.
    PreviewBufferFiltered a(wxRect(0, 0, 8, 8), 1, 5, 3, wxRect(0, 0, 8, 8), &source, nullptr, nullptr, wxSize(8, 8));
    PreviewBufferFiltered b(wxRect(0, 0, 8, 8), 1, 5, 3, wxRect(0, 0, 8, 8), &source, nullptr, nullptr, wxSize(8, 8));
    EXPECT_EQ(&source, a.GetSourceBuffer());
    EXPECT_EQ(1u, source.GetLinkCount());
    EXPECT_TRUE(a.IsKindOf(wxCLASSINFO(PreviewBufferFiltered)));
    EXPECT_FALSE(a.IsKindOf(wxCLASSINFO(PreviewBufferPS)));
    // Without a filter object a fill only makes the storage; the cost stays as it was.
    EXPECT_TRUE(a.Recompute());
    a.Update(false);
    EXPECT_EQ(0, a.GetCost());
  }
  EXPECT_EQ(1u, source.GetLinkCount());
  source.RemoveUser(&link);
  EXPECT_FALSE(source.IsInUse());
  PreviewBufferFiltered empty;  // destroyed without a source
  EXPECT_EQ(nullptr, empty.GetSourceBuffer());
}

}  // namespace
