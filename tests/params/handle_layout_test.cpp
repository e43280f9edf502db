/*
 * Checks how a parameter store is kept in a host memory handle: the exact bytes, the handle's
 * size, binding and detaching, merging on load, and damaged content. A store loads from its handle
 * when it is bound and writes back when it is destroyed, so the tests use inner scopes to fix the
 * moment of writing. Detaching with a null host first suppresses that write. MemoryHandleHost
 * plays the host, counts its calls and can refuse locks or allocations. The last test runs the
 * same store through a table of plain procedures that forward to such a host.
 */
#include <climits>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "DataParams.h"
#include "DynamicParametersCommon.h"
#include "MemoryHandleHost.h"
#include "TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Handle = ParamHandleAccess::Handle;

// Neither helper checks bounds, so the caller must have at least eight bytes from the given
// offset.
void Put64(Bytes& b, size_t at, int64_t v) { tav_params::PutLE64(b.data() + at, v); }
int64_t Get64(const Bytes& b, size_t at) { return tav_params::GetLE64(b.data() + at); }

Bytes Le64(int64_t v) {
  Bytes b(8);
  tav_params::PutLE64(b.data(), v);
  return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// A record's type takes one byte and the seven after it are not written, so they still show the
// host's fill pattern.
const Bytes kUnwritten(7, MemoryHandleHost::kFill);

// Writes a store into a new handle of the host and gives the handle.
Handle WriteStore(MemoryHandleHost& host, const std::function<void(DynamicParametersCommon&)>& fill) {
  Handle handle = nullptr;
  {
    // The handle starts out null, so the store has to allocate one; it is filled when this scope
    // ends, before the return reads the variable.
    DynamicParametersCommon store(&handle, &host, 2048);
    fill(store);
  }
  return handle;
}

std::set<std::string> LoadedNames(DynamicParametersCommon& store) {
  std::set<std::string> names;
  // A set makes the comparison independent of the order in which the store lists its parameters.
  for (auto it = store.Begin(); it != store.End(); ++it) names.insert(tav_params::ToUtf8(it.GetName()));
  return names;
}

TEST(HandleLayout, GoldenBytesOfHeaderRecordsAndTheTransientZero) {
  MemoryHandleHost host;
  Handle handle = WriteStore(host, [](DynamicParametersCommon& s) {
    s.SetBool("a", true, false);
    // Binding with a null listener is enough to set the registered flag.
    s.Bind("a", nullptr, false);  // registered
    s.SetInt("b", -1, false);
    HistogramParam histogram(nullptr);
    s.SetParam("h", &histogram);  // leaves no record, only an 8-byte zero at the write position
  });
  // The Bool record is 8 size + 8 name length + 8 type and unwritten bytes + 2 name + 1 flag + 1
  // value = 28. The Int record has eight value bytes and so takes 35. With the 24-byte header, 24
  // + 28 + 35 = 87 used bytes, and the count of 2 leaves the histogram out.
  const Bytes expected_head = Join({
      Le64(2048), Le64(87), Le64(2),                                   // header
      Le64(28), Le64(2), {2}, kUnwritten, {'a', 0}, {1}, {1},          // Bool "a" at 24
      Le64(35), Le64(2), {1}, kUnwritten, {'b', 0}, {0}, Bytes(8, 0xFF),  // Int "b" at 52, unaligned
      Bytes(8, 0),                                                     // the histogram's zero at 87
  });
  const Bytes written = host.Bytes(handle);
  ASSERT_EQ(2048u, written.size());
  // The comparison runs to 95 = 87 + 8 to take in the zero, which lies past the used bytes; from
  // there on the host's fill is untouched.
  EXPECT_EQ(expected_head, Bytes(written.begin(), written.begin() + 95));
  EXPECT_EQ(Bytes(2048 - 95, MemoryHandleHost::kFill), Bytes(written.begin() + 95, written.end()));

  DynamicParametersCommon back(&handle, &host, 2048);
  EXPECT_EQ(std::set<std::string>({"a", "b"}), LoadedNames(back));
  EXPECT_TRUE(back.GetParam("a")->IsRegistered());
  EXPECT_FALSE(back.GetParam("b")->IsRegistered());
  EXPECT_EQ(-1, back.GetIntValue("b"));
  // Detached so that the destructor does not write to the handle again.
  back.AttachHandle(nullptr, nullptr, 0);
}

// Nine parameters, among them negative numbers, a fraction with no exact binary form and non-ASCII
// text, with one registered so that the flag is covered as well.
void FillEveryType(DynamicParametersCommon& s) {
  s.SetInt("f.int", -123456, false);
  s.SetBool("f.bool", true, false);
  s.SetDouble("f.dbl", 0.1, false);
  s.SetPoint("f.pt", wxPoint(-3, 4), false);
  s.SetSizeFromString("f.sz", "(640,480)");
  s.SetRectFromString("f.rect", "(1,-2,3,4)");
  s.SetColour("f.col", wxColour(255, 128, 0), false);
  s.SetString("f.str", wxString::FromUTF8("Gr\xC3\xBCn = green"), false);
  s.SetColorExtFromString("f.colx", "1,2,3,CMYK,4,5,6,7");
  s.Bind("f.rect", nullptr, false);
}

TEST(HandleLayout, WrittenReadAndWrittenAgainIsByteIdentical) {
  MemoryHandleHost host;
  Handle first = WriteStore(host, FillEveryType);
  // The copy carries over the fill in the unwritten bytes too, which the comparison of whole
  // handles below relies on.
  Handle copy = host.FromBytes(host.Bytes(first));
  Handle second = nullptr;
  {
    DynamicParametersCommon reader(&copy, &host, 2048);
    EXPECT_EQ(9u, reader.GetCount());
    EXPECT_EQ(0.1, reader.GetDoubleValue("f.dbl"));
    EXPECT_TRUE(reader.GetParam("f.rect")->IsRegistered());
    // Written into a fresh handle, and back into the one it came from.
    DynamicParametersCommon writer(&second, &host, 2048);
    // The registered flag is carried over in a step of its own, so the result does not depend on
    // whether SetParam passes it on.
    for (auto it = reader.Begin(); it != reader.End(); ++it) {
      writer.SetParam(it.GetName(), it.GetParam());
      writer.GetParam(it.GetName())->SetRegistered(it.GetParam()->IsRegistered());
    }
  }
  // Both stores have been destroyed by now, the writer first, so both handles hold their final
  // bytes.
  EXPECT_EQ(host.Bytes(first), host.Bytes(second));
  EXPECT_EQ(host.Bytes(first), host.Bytes(copy));
}

TEST(HandleSize, AllocatedHandlesAreMultiplesOf2048) {
  MemoryHandleHost host;
  Handle empty = WriteStore(host, [](DynamicParametersCommon&) {});
  Bytes bytes = host.Bytes(empty);
  EXPECT_EQ(2048u, bytes.size());
  EXPECT_EQ(2048, Get64(bytes, 0));
  // With no parameters the used bytes are just the 24-byte header.
  EXPECT_EQ(24, Get64(bytes, 8));
  EXPECT_EQ(0, Get64(bytes, 16));

  // need = 32 + (2 + 26 + length): 2048 exactly, then one byte more.
  const struct {
    // For the one-letter name, 2 is the name with its NUL, and 26 is 24 fixed bytes, the flag and
    // the text's NUL; 32 is the header and eight more bytes. So 32 + 28 + 1988 = 2048 fits one
    // block, while 1989 needs 2049 and takes two.
    size_t length;
    int32_t size;
  } cases[] = {{1988, 2048}, {1989, 4096}};
  for (const auto& c : cases) {
    MemoryHandleHost fresh;
    Handle handle = nullptr;
    { DynamicParametersCommon store(&handle, &fresh, 0); store.SetString("s", wxString(std::string(c.length, 'x')), false); }
    EXPECT_EQ(c.size, fresh.GetHandleSize(handle)) << c.length;
    EXPECT_EQ(c.size, Get64(fresh.Bytes(handle), 0));
  }
}

TEST(HandleSize, ExistingHandlesAreReusedWhenLargeEnoughAndReplacedWhenNot) {
  MemoryHandleHost host;
  Handle large = host.FromBytes(Bytes(5000, 0));  // count 0: loads nothing
  { DynamicParametersCommon store(&large, &host, 2048); store.SetInt("i", 1, false); }
  EXPECT_TRUE(host.IsLive(large));
  // A reused handle keeps its own size, even one that is no multiple of 2048, and the header
  // records that size.
  EXPECT_EQ(5000, Get64(host.Bytes(large), 0));
  EXPECT_EQ(0, host.disposeCalls);

  // Forty bytes hold the header but not the 35-byte record after it, since 24 + 35 = 59.
  Handle small = host.FromBytes(Bytes(40, 0));
  { DynamicParametersCommon store(&small, &host, 2048); store.SetInt("i", 1, false); }
  EXPECT_EQ(1, host.disposeCalls);
  // The store has put the replacement into the caller's variable, so a copy of the old handle
  // value kept elsewhere would be stale.
  EXPECT_TRUE(host.IsLive(small));
  EXPECT_EQ(2048, host.GetHandleSize(small));

  // A host that hands out more than asked: its own size goes into the header.
  MemoryHandleHost generous;
  generous.extraBytes = 100;
  Handle handle = WriteStore(generous, [](DynamicParametersCommon&) {});
  // 2048 asked for and 100 added by the host.
  EXPECT_EQ(2148, Get64(generous.Bytes(handle), 0));
}

TEST(HandleBinding, FailuresAndDetachingLeaveTheHandleAlone) {
  MemoryHandleHost host;
  Handle stored = WriteStore(host, FillEveryType);
  // Taken before the first rebind; each block below changes f.int, so an unwanted write-back would
  // show as a difference.
  const Bytes before = host.Bytes(stored);

  {  // detached before destruction: nothing written back
    DynamicParametersCommon store(&stored, &host, 2048);
    store.SetInt("f.int", 99, false);
    store.AttachHandle(nullptr, nullptr, 2048);
    // Detaching leaves the same error code as a store that had no handle to begin with.
    EXPECT_EQ(-30100, store.GetError());
  }
  EXPECT_EQ(before, host.Bytes(stored));

  {  // the lock refused at binding: nothing loaded, and nothing written over the stored settings
    host.failLock = true;
    DynamicParametersCommon store(&stored, &host, 2048);
    // A refused lock is not reported as an error; the empty store is the one sign of it here.
    EXPECT_EQ(0, store.GetError());
    EXPECT_EQ(0u, store.GetCount());
    // Locking works again before the destructor runs, so what prevents the write is that the store
    // remembers its failed load, not a second refusal.
    host.failLock = false;
    store.SetInt("f.int", 0, false);
  }
  EXPECT_EQ(before, host.Bytes(stored));

  {  // the lock refused at destruction: nothing written and no unlock
    // Held by pointer so that reset() sets the moment of destruction, with the lock refused and
    // the unlock count already taken.
    std::unique_ptr<DynamicParametersCommon> store(new DynamicParametersCommon(&stored, &host, 2048));
    store->SetInt("f.int", 7, false);
    host.failLock = true;
    const int unlocks = host.unlockCalls;
    store.reset();
    EXPECT_EQ(unlocks, host.unlockCalls);
    host.failLock = false;
  }
  EXPECT_EQ(before, host.Bytes(stored));

  // The handle is live but zero bytes long, so there are no stored settings that a write could
  // destroy.
  Handle empty = host.FromBytes(Bytes());
  {  // a refused lock on an empty handle protects nothing: the store is written
    host.failLock = true;
    DynamicParametersCommon store(&empty, &host, 2048);
    host.failLock = false;
    store.SetInt("kept", 4, false);
  }
  {
    DynamicParametersCommon back(&empty, &host, 2048);
    EXPECT_EQ(4, back.GetIntValue("kept"));
    back.AttachHandle(nullptr, nullptr, 0);
  }

  Handle none = nullptr;
  {
    host.failNew = true;
    DynamicParametersCommon store(&none, &host, 2048);
    // The failed allocation is reported at binding, yet the store keeps the address of the handle
    // variable and tries again when it is destroyed.
    EXPECT_EQ(-108, store.GetError());
    host.failNew = false;
    store.SetInt("later", 3, false);
  }
  ASSERT_NE(nullptr, none);  // allocated when the store was destroyed
  DynamicParametersCommon back(&none, &host, 2048);
  EXPECT_EQ(3, back.GetIntValue("later"));

  // With no handle variable there is nowhere to put a new handle, so the store reports an error
  // straight away.
  DynamicParametersCommon unbound(nullptr, &host, 2048);
  EXPECT_EQ(-30100, unbound.GetError());
}

TEST(HandleLoading, MergesByNameAndTypeWithoutTellingListeners) {
  MemoryHandleHost host;
  Handle handle = WriteStore(host, [](DynamicParametersCommon& s) {
    s.SetInt("x", 5, false);
    s.SetInt("y", 6, false);
    s.Bind("y", nullptr, false);
    s.SetInt("z", 8, false);
    s.SetString("s", "new", false);
    s.Bind("s", nullptr, false);  // registered: its record may tell a listener
  });
  // This store is filled before it is bound, so AttachHandle has to merge the records into
  // existing parameters.
  DynamicParametersCommon store;
  RecordingListener l;
  store.SetDouble("x", 2.5, false);  // held with another type: untouched
  store.SetInt("z", 0, false);
  store.Bind("z", &l, false);
  store.SetString("s", "old", false);
  // The parameter here has a listener and its record is registered, so a load that notified anyone
  // would show up in the recorded calls.
  store.Bind("s", &l, false);
  store.SetInt("keep", 1, false);     // not in the handle: keeps its value
  store.AttachHandle(&handle, &host, 2048);
  EXPECT_EQ(2.5, store.GetDoubleValue("x"));
  EXPECT_EQ(8, store.GetIntValue("z"));
  EXPECT_EQ("new", store.GetStringValue("s"));
  EXPECT_TRUE(l.calls.empty());
  EXPECT_EQ(6, store.GetIntValue("y"));
  EXPECT_TRUE(store.GetParam("y")->IsRegistered());  // created with the record's flag
  EXPECT_EQ(1, store.GetIntValue("keep"));
  // Without this the destructor would write the merged parameters into the handle.
  store.AttachHandle(nullptr, nullptr, 0);
}

// ----------------------------------------------------------------------------- hostile handles

// Records "a" (Bool, at 24, 28 bytes), "b" (Int 77, at 52, 35 bytes), "c" (String "xy", at 87,
// 30 bytes); used bytes 117.
Bytes ThreeRecords() {
  MemoryHandleHost host;
  Handle h = WriteStore(host, [](DynamicParametersCommon& s) {
    s.SetBool("a", true, false);
    s.SetInt("b", 77, false);
    s.SetString("c", "xy", false);
  });
  Bytes bytes = host.Bytes(h);
  bytes.resize(2048);
  return bytes;
}

struct HostileCase {
  const char* what;
  // Edits the image of a healthy handle in place and may also change its length.
  std::function<void(Bytes&)> damage;
  // The names that must survive the damage.
  std::set<std::string> loaded;
};

TEST(HostileHandles, DamageEndsOrSkipsWithTheGoodRecordsKept) {
  const std::set<std::string> A{"a"}, AB{"a", "b"}, AC{"a", "c"}, ABC{"a", "b", "c"}, none{};
  // Damage to a record's size or name length ends the reading, since the next record cannot be
  // found; other damage skips just that record. Record "b" starts at 52, with its name length at
  // 60, type at 68, name at 76, NUL at 77, flag at 78 and value from 79. A record size of 26 is
  // refused because 24 + 2 + 1 = 27 bytes are needed before any value. Turning its type into 2
  // makes it a Bool, which has one value byte where the record holds eight. Byte 116 is the
  // closing NUL of "xy".
  const HostileCase cases[] = {
      {"intact", [](Bytes&) {}, ABC},
      {"zero-length", [](Bytes& b) { b.clear(); }, none},
      {"shorter than the header", [](Bytes& b) { b.resize(20); }, none},
      {"cut inside the second record", [](Bytes& b) { b.resize(60); }, A},
      {"cut inside the last value", [](Bytes& b) { b.resize(116); }, AB},
      {"cut right after the records", [](Bytes& b) { b.resize(117); }, ABC},
      {"count beyond the records", [](Bytes& b) { Put64(b, 16, 1000); }, ABC},
      {"huge count", [](Bytes& b) { Put64(b, 16, INT32_MAX); }, ABC},
      {"negative count", [](Bytes& b) { Put64(b, 16, -1); }, none},
      {"count of one", [](Bytes& b) { Put64(b, 16, 1); }, A},
      {"count read from its low half", [](Bytes& b) { Put64(b, 16, (int64_t(1) << 32) | 2); }, AB},
      {"record size zero", [](Bytes& b) { Put64(b, 52, 0); }, A},
      {"record size negative", [](Bytes& b) { Put64(b, 52, -28); }, A},
      {"record size past the end", [](Bytes& b) { Put64(b, 52, INT64_MAX); }, A},
      {"record size too small for its name", [](Bytes& b) { Put64(b, 52, 26); }, A},
      {"name length zero", [](Bytes& b) { Put64(b, 60, 0); }, A},
      {"name length negative", [](Bytes& b) { Put64(b, 60, -5); }, A},
      {"name length past the record", [](Bytes& b) { Put64(b, 60, INT64_MAX); }, A},
      {"name without its NUL", [](Bytes& b) { b[52 + 25] = 'x'; }, AC},
      {"name not UTF-8", [](Bytes& b) { b[52 + 24] = 0xFF; }, AC},
      // Any byte but 0 marks a record registered; the flag is no part of the name.
      {"registered flag of a byte past ASCII", [](Bytes& b) { b[52 + 26] = 0xFF; }, ABC},
      {"type no parameter has", [](Bytes& b) { b[52 + 16] = 9; }, AC},
      {"value size wrong for the type", [](Bytes& b) { b[52 + 16] = 2; }, AC},
      {"text value without its NUL", [](Bytes& b) { b[116] = 'z'; }, AB},
      {"used bytes short of the records", [](Bytes& b) { Put64(b, 8, 52); }, A},
      {"used bytes beyond the handle", [](Bytes& b) { Put64(b, 8, INT64_MAX); }, ABC},
      {"oversized handle", [](Bytes& b) { b.resize(100000, 0xEE); }, ABC},
      {"host fill, never written", [](Bytes& b) { std::fill(b.begin(), b.end(), 0xA5); }, none},
      {"all ones", [](Bytes& b) { std::fill(b.begin(), b.end(), 0xFF); }, none},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an undamaged image, so the damage does not add up.
    Bytes bytes = ThreeRecords();
    c.damage(bytes);
    MemoryHandleHost host;
    Handle handle = host.FromBytes(bytes);
    {
      DynamicParametersCommon store(&handle, &host, 2048);
      EXPECT_EQ(c.loaded, LoadedNames(store));
      // Values are checked just for the records expected to load, and show that a kept record was
      // not read from a shifted position.
      if (c.loaded.count("b")) {
        EXPECT_EQ(77, store.GetIntValue("b"));
      }
      if (c.loaded.count("c")) {
        EXPECT_EQ("xy", store.GetStringValue("c"));
      }
    }
    // What was kept is written back whole and loads again.
    DynamicParametersCommon again(&handle, &host, 2048);
    // The first store rewrote the handle when its scope ended, so this load sees a new header and
    // the kept records, whatever the damage was.
    EXPECT_EQ(c.loaded, LoadedNames(again));
    again.AttachHandle(nullptr, nullptr, 0);
  }
}

}  // namespace

// ------------------------------------------------------------------ the host's handle procedures

namespace host_procs {
// The procedures are plain functions with no context argument, so the host they forward to is held
// here. It must be set before a store uses them and stay valid until that store is destroyed or
// detached.
MemoryHandleHost* host = nullptr;
Handle New(int32_t size) { return host->NewHandle(size); }
void Dispose(Handle h) { host->DisposeHandle(h); }
int32_t Size(Handle h) { return host->GetHandleSize(h); }
void* LockIt(Handle h, bool moveHigh) { return host->LockHandle(h, moveHigh); }
void Unlock(Handle h) { host->UnlockHandle(h); }
}  // namespace host_procs

TEST(HandleProcsBinding, TheStoreWorksThroughTheHostsProcedures) {
  MemoryHandleHost host;
  host_procs::host = &host;
  HandleProcs procs{};
  // The version and the count are filled in along with the pointers, as a host does when it hands
  // over the table.
  procs.handleProcsVersion = PL_HANDLE_PROCS_VERSION;
  procs.numHandleProcs = PL_HANDLE_PROCS_COUNT;
  procs.newProc = host_procs::New;
  procs.disposeProc = host_procs::Dispose;
  procs.getSizeProc = host_procs::Size;
  procs.lockProc = host_procs::LockIt;
  procs.unlockProc = host_procs::Unlock;

  Handle parameters = nullptr;  // as the filter record holds it
  {
    DynamicParametersCommon store(&parameters, &procs, 2048);
    EXPECT_EQ(0, store.GetError());
    store.SetInt("f.n", 12, false);
  }
  // The store wrote the new handle into the caller's variable, and the next store finds its
  // settings through it.
  ASSERT_NE(nullptr, parameters);
  {
    DynamicParametersCommon store(&parameters, &procs, 2048);
    EXPECT_EQ(12, store.GetIntValue("f.n"));
    // Passing null procedures detaches the store even though the address of the handle is still
    // given.
    store.AttachHandle(&parameters, nullptr, 2048);  // the cancelled run: nothing written back
    EXPECT_EQ(-30100, store.GetError());
  }

  // A host without a lock procedure gives no memory: nothing read, nothing written.
  const Bytes before = host.Bytes(parameters);
  // The stored settings must survive this: the store cannot read them, and replacing them with its
  // single value would lose the rest.
  procs.lockProc = nullptr;
  {
    DynamicParametersCommon store(&parameters, &procs, 2048);
    EXPECT_EQ(0u, store.GetCount());
    store.SetInt("f.n", 1, false);
  }
  EXPECT_EQ(before, host.Bytes(parameters));
  // The pointer refers to a local host; the stores that used it are gone, so it is cleared before
  // that host is destroyed.
  host_procs::host = nullptr;
}
