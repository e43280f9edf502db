// The --state file: parameter handle and run block across processes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "NonRegularFiles.h"
#include "standin/error.h"
#include "standin/state_file.h"
#include "test_dir.h"

namespace standin {
namespace {

HostState Full() {
  HostState s;
  s.runBlock = std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8};
  s.parameters = std::vector<uint8_t>(2048, 0x5A);
  return s;
}

TEST(StateFile, RoundTripsEveryCombination) {
  TestDir dir;
  HostState none, runOnly, paramsOnly = Full(), emptyParams;
  runOnly.runBlock = std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
  paramsOnly.runBlock.reset();
  emptyParams.parameters = std::vector<uint8_t>{};
  for (const HostState& s : {none, runOnly, paramsOnly, emptyParams, Full()}) {
    WriteStateFile(dir / "state", s);
    EXPECT_EQ(ReadStateFile(dir / "state"), s);
  }
  // A caller whose standard input is closed: the state's file may get descriptor 0, and is read as
  // any other.
  HostState read;
  EXPECT_EQ("", WithStandardInputClosed([&] { read = ReadStateFile(dir / "state"); }));
  EXPECT_EQ(read, Full());
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file stays behind";
  // Layout: magic, version 1, flags, run block, size, bytes.
  const std::vector<uint8_t> bytes = SerializeState(Full());
  ASSERT_EQ(bytes.size(), 4u + 4 + 4 + 8 + 4 + 2048);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 28),
            (std::vector<uint8_t>{'P', 'L', 's', 't', 0, 0, 0, 1, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8,
                                  0, 0, 8, 0, 0x5A, 0x5A, 0x5A, 0x5A}));
}

TEST(StateFile, CorruptOrMissingFilesAreClearErrors) {
  const std::vector<uint8_t> good = SerializeState(Full());
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_THROW(ParseState(good.data(), n), DataError) << "prefix of " << n;

  struct Case {
    size_t at;
    uint8_t value;
    const char* why;
  };
  const Case cases[] = {{3, 'x', "bad magic"},
                        {7, 2, "unknown version 2"},
                        {11, 7, "unknown flags"},
                        {21, 0x09, "truncated parameter handle"}};  // size 0x0900 > 2048 bytes
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    b[c.at] = c.value;
    try {
      ParseState(b.data(), b.size());
      ADD_FAILURE() << c.why;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  EXPECT_THROW(ParseState(trailing.data(), trailing.size()), DataError);

  TestDir dir;
  try {
    ReadStateFile(dir / "missing");
    ADD_FAILURE();
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open " + (dir / "missing") + ": No such file or directory");
  }
  std::ofstream(dir / "bad") << "PLst garbage";
  try {
    ReadStateFile(dir / "bad");
    ADD_FAILURE();
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(dir / "bad", 0), 0u) << "names the file: " << e.what();
  }
  // A socket, which cannot even be opened, is refused as the other files that are not regular ones.
  const int listening = tavtest::ListeningSocket(dir / "s");
  ASSERT_GE(listening, 0);
  try {
    ReadStateFile(dir / "s");
    ADD_FAILURE();
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read " + (dir / "s") + ": not a regular file");
  }
  ::close(listening);
  // A device that cannot be opened (no driver answers it; where such a node can be made): the
  // system's reason, as for a missing file.
  if (tavtest::MakeDeviceWithoutDriver(dir / "nodriver")) {
    try {
      ReadStateFile(dir / "nodriver");
      ADD_FAILURE();
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot open " + (dir / "nodriver") + ": No such device or address");
    }
  }
  // A write that cannot happen leaves the old file alone.
  WriteStateFile(dir / "keep", Full());
  EXPECT_THROW(WriteStateFile(dir / "no-such-folder/state", Full()), DataError);
  EXPECT_EQ(ReadStateFile(dir / "keep"), Full());
}

}  // namespace
}  // namespace standin
