// The filter module: built-in localisation text, create by id, and the embedded bitmap table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ipmLUFilter.h"
#include "ipmModule.h"

namespace {

// Bytes are joined in little-endian order whatever the host's own order, and p needs no alignment.
// The top byte is widened to uint32_t first: as a promoted int, a value of 128 or more would be
// shifted into the sign bit.
uint32_t Read32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

TEST(Module, LocalizationTextWithItsLengthAndPrefix) {
  size_t length = 0;
  const char* prefix = nullptr;
  EXPECT_EQ(0, ipmGetLocalization(nullptr, &length, &prefix));
  EXPECT_STREQ("@tavLU", prefix);
  ASSERT_GT(length, 1u);
  // The call without a buffer yields the size including the terminator, so a buffer of exactly
  // that length holds the whole text. The fill with 'x' makes a missing terminator visible.
  std::vector<char> buffer(length, 'x');
  EXPECT_EQ(0, ipmGetLocalization(buffer.data(), &length, nullptr));
  EXPECT_EQ('\0', buffer[length - 1]);
  EXPECT_EQ(length - 1, std::strlen(buffer.data()));
  EXPECT_EQ(0, std::strncmp(buffer.data(), "<?xml", 5));
  EXPECT_NE(nullptr, std::strstr(buffer.data(), "<localization"));
}

TEST(Module, ShortBufferIsFilledAndStillTerminated) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  size_t length = sizeof buffer;
  EXPECT_EQ(0, ipmGetLocalization(buffer, &length, nullptr));
  EXPECT_EQ(7u, std::strlen(buffer));
  EXPECT_EQ(0, std::strncmp(buffer, "<?xml v", 7));
  // With a length of zero there is no room even for the terminator, so the call must succeed and
  // leave the first byte alone.
  size_t none = 0;
  buffer[0] = 'y';
  EXPECT_EQ(0, ipmGetLocalization(buffer, &none, nullptr));
  EXPECT_EQ('y', buffer[0]);
}

TEST(Module, RecordsAndProductCode) {
  const ipmModuleEntryTable* table = ipmGetEntryTable();
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(2, table->version);
  EXPECT_EQ(&ipmCreateFilter, table->createFilter);
  ipmModuleInfo* info = table->getModuleInfo();
  EXPECT_EQ(2, info->version);
  EXPECT_STREQ("Tav Software Inc.", info->vendor);
  EXPECT_STREQ("@tavLU.aboutMenu", info->aboutMenuKey);
  EXPECT_STREQ("8263", ipmGetProductCode());
}

TEST(Module, UnknownIdCreatesNothing) {
  _tavHost host{};
  EXPECT_EQ(nullptr, ipmCreateFilter(&host, "lup3::NoSuchFilter"));
  EXPECT_EQ(nullptr, ipmCreateFilter(&host, nullptr));
}

// The sizes the filters and panels rely on, by id.
struct BitmapShape {
  int width, height, bits;
};
// Ids without a case are expected to be 58 x 14 at 24 bits, so a new bitmap of another size needs
// a case here.
BitmapShape ShapeOf(int id) {
  switch (id) {
    case 666: return {129, 19, 24};
    case 667: return {14, 11, 24};
    case 668: return {15, 11, 24};
    case 1599: case 1617: return {58, 14, 16};
    case 4600: case 4601: case 4602: return {87, 18, 24};
    case 5400: return {7, 7, 24};
    default: return {58, 14, 24};
  }
}

TEST(EmbeddedBitmaps, EveryEntryIsAWholeBmpFileOfItsSize) {
  const _tavBitmapHandle* first = ipmLUFilter::GetBitmapHandle(1000);
  ASSERT_NE(nullptr, first);
  std::set<int> ids;
  int count = 0;
  // Id 1000 heads the table, so its entry serves as the start of the array; an entry without
  // bmpData ends it.
  for (const _tavBitmapHandle* e = first; e->bmpData != nullptr; ++e, ++count) {
    EXPECT_TRUE(ids.insert(e->id).second) << "duplicate id " << e->id;
    const unsigned char* d = e->bmpData;
    ASSERT_EQ('B', d[0]);
    ASSERT_EQ('M', d[1]);
    const BitmapShape shape = ShapeOf(e->id);
    EXPECT_EQ(uint32_t(e->byteCount), Read32(d + 2)) << e->id;
    EXPECT_EQ(uint32_t(shape.width), Read32(d + 18)) << e->id;
    EXPECT_EQ(uint32_t(shape.height), Read32(d + 22)) << e->id;
    EXPECT_EQ(shape.bits, Read16(d + 28)) << e->id;
    // Rows are padded to a multiple of four bytes. A 58 x 14 picture at 24 bits has 174 bytes a
    // row, padded to 176, so the file is 54 + 176 * 14 = 2518 bytes.
    const uint32_t rowBytes = (uint32_t(shape.width) * shape.bits / 8 + 3) & ~3u;
    EXPECT_EQ(54 + rowBytes * shape.height, uint32_t(e->byteCount)) << e->id;
  }
  EXPECT_EQ(234, count);
  EXPECT_EQ(1001, first[1].id);
  EXPECT_EQ(4903, first[233].id);
}

TEST(EmbeddedBitmaps, LookupById) {
  const _tavBitmapHandle* first = ipmLUFilter::GetBitmapHandle(1000);
  const _tavBitmapHandle* logo = ipmLUFilter::GetBitmapHandle(666);
  ASSERT_NE(nullptr, logo);
  EXPECT_EQ(666, logo->id);
  EXPECT_EQ(first, &first[0]);
  EXPECT_EQ(3301, ipmLUFilter::GetBitmapHandle(3301)->id);
  EXPECT_EQ(nullptr, ipmLUFilter::GetBitmapHandle(999));
  ipmLUFilter::ReleaseBitmapHandle(logo);
  // Releasing must leave the table's entry usable: the same pointer comes back.
  EXPECT_EQ(logo, ipmLUFilter::GetBitmapHandle(666));
}

}  // namespace
