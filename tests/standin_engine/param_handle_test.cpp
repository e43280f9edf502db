/*
 * Builds parameter handles byte by byte and checks the text dumped from them, or the DataError
 * thrown when their sizes, count or names don't fit. Record appends entries to a buffer, and
 * Handle then puts the header before them and pads the result to 2048 bytes. Corrupt cases start
 * from a valid handle and mostly overwrite single bytes, so their offsets depend on this layout.
 */
#include <gtest/gtest.h>

#include "standin/engine/param_handle.h"
#include "standin/error.h"

namespace {

// Appends the low n bytes of v, lowest first: 2048 in 8 bytes becomes 00 08 and six zeros.
void Put(std::vector<uint8_t>* b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b->push_back(uint8_t(v >> (8 * i)));
}

void Record(std::vector<uint8_t>* b, const std::string& name, uint8_t type, bool registered,
            const std::vector<uint8_t>& value) {
  // The 25 covers two 8-byte sizes, the type, 7 filler bytes and the registered flag; the 1 is the
  // name's NUL.
  Put(b, 25 + name.size() + 1 + value.size(), 8);
  Put(b, name.size() + 1, 8);
  b->push_back(type);
  b->insert(b->end(), 7, 0xEE);  // never read
  b->insert(b->end(), name.begin(), name.end());
  b->push_back(0);
  b->push_back(registered);
  b->insert(b->end(), value.begin(), value.end());
}

// The count is passed separately from the records so that a test can make the two disagree.
std::vector<uint8_t> Handle(const std::vector<uint8_t>& records, int count) {
  std::vector<uint8_t> b;
  Put(&b, 2048, 8);
  Put(&b, 24 + records.size(), 8);
  Put(&b, uint64_t(count), 8);
  b.insert(b.end(), records.begin(), records.end());
  b.resize(2048, 0);
  return b;
}

TEST(ParameterHandle, DumpsEveryRecord) {
  std::vector<uint8_t> r;
  Record(&r, "a", 2, true, {1});
  EXPECT_EQ(28u, r.size());  // a Bool named "a" is 28 bytes
  // Only the low four bytes make the -1; read as 64 bits, this value would be 8589934591.
  Record(&r, "lup3::Vignette.slider1val", 1, false, {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0});
  Record(&r, "s", 8, true, {'G', 'r', 0xC3, 0xBC, 'n', 0});
  Record(&r, "c", 7, false, {0xFF, 0x80, 0x00});
  const std::string dump = standin::DumpParameterHandle(Handle(r, 4));
  // Used is the 24-byte header plus records of 28, 59, 33 and 30 bytes, 174 in all.
  EXPECT_EQ(
      "handle 2048 bytes, header size 2048 used 174 records 4\n"
      "\"a\" bool registered true\n"
      "\"lup3::Vignette.slider1val\" int -1\n"
      "\"s\" str registered \"Gr\\xC3\\xBCn\"\n"
      "\"c\" col (255,128,0)\n",
      dump);
}

// Records whose value has no bytes at all (under the sanitizers an empty text once searched a null pointer).
TEST(ParameterHandle, DumpsRecordsWithoutValueBytes) {
  std::vector<uint8_t> r;
  Record(&r, "s", 8, false, {});
  Record(&r, "c", 7, false, {});
  const std::string dump = standin::DumpParameterHandle(Handle(r, 2));
  EXPECT_NE(std::string::npos, dump.find("\"s\" str \"\"\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("\"c\" col ")) << dump;
}

TEST(ParameterHandle, RefusesCorruptHandles) {
  std::vector<uint8_t> r;
  Record(&r, "abc", 1, true, {1, 0, 0, 0, 0, 0, 0, 0});
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back(std::vector<uint8_t>(10, 0));  // no header
  bad.push_back(Handle(r, 2));                 // count beyond the records
  std::vector<uint8_t> h = Handle(r, 1);
  // The low byte of the record size goes from 37 to 255, while only 61 bytes are used.
  h[24] = 0xFF;  // record size beyond the used bytes
  bad.push_back(h);
  h = Handle(r, 1);
  h[8] = 0xFF;
  h[9] = 0xFF;  // used bytes beyond the handle
  bad.push_back(h);
  h = Handle(r, 1);
  // Skips the handle's header, the record's 24 bytes before the name, and the three letters of
  // abc.
  h[24 + 24 + 3] = 'x';  // name without its NUL
  bad.push_back(h);
  for (const auto& b : bad) EXPECT_THROW(standin::DumpParameterHandle(b), standin::DataError);
}

}  // namespace
