// The record's read and write descriptor procs over the host's model.
#include <gtest/gtest.h>

#include <cstring>

#include "standin/descriptor_procs.h"
#include "standin/error.h"

namespace standin {
namespace {

using pl::FourCC;

// A length-prefixed text as the plug-in builds it: the counted bytes end with a NUL.
std::vector<unsigned char> PluginText(const std::string& s) {
  // The 0xEE fill makes bytes past the counted text differ from the NUL. The count must fit in one
  // byte, so s may hold at most 254 characters: "ab" becomes 3, 'a', 'b', 0, then filler.
  std::vector<unsigned char> out(256, 0xEE);
  out[0] = uint8_t(s.size() + 1);
  std::memcpy(out.data() + 1, s.data(), s.size());
  out[s.size() + 1] = 0;
  return out;
}

// Gives each test its own handle system and procs. The member order matters: procs is constructed
// from handles, and rd and wr are obtained from procs, so handles must come first and is destroyed
// last.
class DescriptorProcsTest : public ::testing::Test {
 protected:
  HandleSystem handles;
  DescriptorProcs procs{handles};
  ReadDescriptorProcs* rd = procs.ReadProcs();
  WriteDescriptorProcs* wr = procs.WriteProcs();
};

TEST_F(DescriptorProcsTest, WrittenByThePluginReadBackByteForByte) {
  EXPECT_EQ(wr->numWriteDescriptorProcs, 4);
  EXPECT_EQ(rd->numReadDescriptorProcs, 5);
  handles.BeginSequence();
  PlWriteDescriptorRef w = wr->openWriteDescriptorProc();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wr->putIntegerProc(w, PL_KEY_DRES, 5104), 0);
  EXPECT_EQ(wr->putStringProc(w, FourCC("p000"), PluginText("int:n=-5").data()), 0);
  EXPECT_EQ(wr->putStringProc(w, FourCC("p001"), PluginText("str:a=b=c").data()), 0);
  Handle out = nullptr;
  // Closing turns the written items into a handle stored in out. The test owns that handle from
  // here and disposes of it below.
  EXPECT_EQ(wr->closeWriteDescriptorProc(w, &out), 0);
  ASSERT_TRUE(handles.IsLive(out));
  EXPECT_EQ(DumpDescriptor(ReadDescriptorHandle(handles, out)),
            "'dRes' intg 5104\n'p000' TEXT \"int:n=-5\"\n'p001' TEXT \"str:a=b=c\"\n");

  PlReadDescriptorRef r = rd->openReadDescriptorProc(out, nullptr);
  ASSERT_NE(r, nullptr);
  uint32_t key = 0, type = 0;
  int32_t flags = -1, value = 0;
  ASSERT_TRUE(rd->getKeyProc(r, &key, &type, &flags));
  EXPECT_EQ(key, PL_KEY_DRES);
  EXPECT_EQ(type, PL_TYPE_INTEGER);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(rd->getIntegerProc(r, &value), 0);
  EXPECT_EQ(value, 5104);
  unsigned char text[256];
  // The current item is an integer, so asking for a string yields an error code.
  EXPECT_EQ(rd->getStringProc(r, text), kHostErrWrongType);
  ASSERT_TRUE(rd->getKeyProc(r, &key, &type, &flags));
  EXPECT_EQ(type, PL_TYPE_TEXT);
  EXPECT_EQ(rd->getIntegerProc(r, &value), kHostErrWrongType);
  // The failed integer read just above did not use up the item: its text can still be fetched
  // without another getKeyProc call.
  ASSERT_EQ(rd->getStringProc(r, text), 0);
  const std::vector<unsigned char> sent = PluginText("int:n=-5");
  // Ten bytes cover the whole record: the count, the 8 characters of "int:n=-5" and the NUL.
  EXPECT_EQ(std::vector<unsigned char>(text, text + 10), std::vector<unsigned char>(sent.begin(), sent.begin() + 10));
  EXPECT_EQ(text[0], 9) << "L counts the NUL";
  ASSERT_TRUE(rd->getKeyProc(r, &key, &type, &flags));
  EXPECT_EQ(key, FourCC("p001"));
  // All three items have been visited, so false marks the end of the list.
  EXPECT_FALSE(rd->getKeyProc(r, &key, &type, &flags));
  EXPECT_EQ(rd->closeReadDescriptorProc(r), 0);
  EXPECT_EQ(rd->closeReadDescriptorProc(r), kHostErrBadToken) << "a closed token is refused";

  EXPECT_EQ(procs.OpenTokens(), 0);
  // The handle must be disposed of before the balance check, which expects nothing to report.
  handles.Dispose(out);
  EXPECT_TRUE(handles.CheckBalance().empty());
}

TEST_F(DescriptorProcsTest, StringLimits) {
  // n stored bytes -> L = min(n, 254) + 1 read back, the last counted byte a NUL.
  for (size_t n : {size_t(0), size_t(1), size_t(253), size_t(254), size_t(255), size_t(300)}) {
    Descriptor d;
    const std::string bytes(n, 'x');
    d.Put(FourCC("p000"), Text{bytes});
    Handle h = NewDescriptorHandle(handles, d);
    PlReadDescriptorRef r = rd->openReadDescriptorProc(h, nullptr);
    uint32_t key, type;
    int32_t flags;
    ASSERT_TRUE(rd->getKeyProc(r, &key, &type, &flags));
    unsigned char text[256];
    // With the buffer prefilled, a NUL found at text[L] must have been written by the proc.
    std::memset(text, 0xEE, sizeof text);
    ASSERT_EQ(rd->getStringProc(r, text), 0);
    // For n = 300 this gives 254 + 1 = 255, so the NUL sits at text[255], the last byte of the
    // buffer. For n = 0 it gives 1: a count of one and just the NUL.
    const size_t L = std::min<size_t>(n, 254) + 1;
    EXPECT_EQ(text[0], L) << n;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), L - 1), std::string(L - 1, 'x')) << n;
    EXPECT_EQ(text[L], 0) << n;
    rd->closeReadDescriptorProc(r);
    handles.Dispose(h);
  }

  // putStringProc keeps the L counted bytes up to the first NUL: all 255 when there is none.
  struct Case {
    std::vector<unsigned char> str255;
    std::string stored;
  };
  // Count 255 followed by 255 'y' bytes, with no NUL at all.
  std::vector<unsigned char> full(256, 'y');
  full[0] = 255;
  std::vector<unsigned char> cut = PluginText("ab");
  cut[2] = 0;  // "a\0" + the plug-in's NUL
  // The count of 2 ends the text before 'X', so bytes past the count must be ignored even though
  // no NUL came first.
  std::vector<unsigned char> beyond = {2, 'o', 'k', 'X', 0};
  const Case cases[] = {{full, std::string(255, 'y')},
                        {PluginText(std::string(253, 'z')), std::string(253, 'z')},
                        {cut, "a"},
                        {PluginText(""), ""},
                        {beyond, "ok"}};
  for (const Case& c : cases) {
    PlWriteDescriptorRef w = wr->openWriteDescriptorProc();
    wr->putStringProc(w, FourCC("p000"), c.str255.data());
    Handle h = nullptr;
    wr->closeWriteDescriptorProc(w, &h);
    EXPECT_EQ(ReadDescriptorHandle(handles, h).GetText(FourCC("p000")), c.stored);
    handles.Dispose(h);
  }
}

TEST_F(DescriptorProcsTest, KeyListAndBadInput) {
  Descriptor d;
  d.Put(PL_KEY_DRES, int32_t(4));
  d.Put(FourCC("p000"), Text{"int:a=1"});
  d.Put(FourCC("p001"), Text{"int:b=2"});
  Handle h = NewDescriptorHandle(handles, d);
  // The key list ends with a zero. It names p001 before PL_KEY_DRES and omits p000, so the loop
  // below shows both the filtering and the order of the results.
  const uint32_t keys[] = {FourCC("p001"), PL_KEY_DRES, 0};
  PlReadDescriptorRef r = rd->openReadDescriptorProc(h, keys);
  uint32_t key, type;
  int32_t flags, value;
  EXPECT_EQ(rd->getIntegerProc(r, &value), kHostErrMissingKey) << "no item before getKeyProc";
  std::vector<uint32_t> seen;
  while (rd->getKeyProc(r, &key, &type, &flags)) seen.push_back(key);
  EXPECT_EQ(seen, (std::vector<uint32_t>{PL_KEY_DRES, FourCC("p001")})) << "descriptor order";
  rd->closeReadDescriptorProc(r);

  // A corrupt handle gives no token and a reason; the plug-in then reads nothing.
  const uint8_t junk[] = {'P', 'L', 'd', 's', 0, 0, 0, 9};
  Handle bad = handles.NewFromBytes(junk, sizeof junk);
  EXPECT_EQ(rd->openReadDescriptorProc(bad, nullptr), nullptr);
  EXPECT_NE(procs.LastError().find("corrupt"), std::string::npos) << procs.LastError();
  handles.Dispose(bad);
  EXPECT_EQ(rd->openReadDescriptorProc(bad, nullptr), nullptr) << "disposed handle";
  EXPECT_EQ(rd->openReadDescriptorProc(nullptr, nullptr), nullptr);
  // The direct helper throws for a handle that the proc above answers with a null token.
  EXPECT_THROW(ReadDescriptorHandle(handles, bad), DataError);

  // Tokens the host never handed out are refused, not dereferenced.
  int local = 0;
  // The address of a real local is non-null yet was never issued as a token, so a null check alone
  // would not reject it.
  auto* forged = reinterpret_cast<PlReadDescriptorRef>(&local);
  EXPECT_FALSE(rd->getKeyProc(forged, &key, &type, &flags));
  EXPECT_EQ(rd->closeReadDescriptorProc(forged), kHostErrBadToken);
  EXPECT_EQ(wr->putIntegerProc(reinterpret_cast<PlWriteDescriptorRef>(&local), PL_KEY_DRES, 1),
            kHostErrBadToken);

  // A token left open is a leak the recorder can see; the procs object frees it.
  rd->openReadDescriptorProc(h, nullptr);
  // Both returned tokens are dropped on purpose, leaving one read and one write token for the
  // count below.
  wr->openWriteDescriptorProc();
  EXPECT_EQ(procs.OpenTokens(), 2);
  handles.Dispose(h);
}

}  // namespace
}  // namespace standin
