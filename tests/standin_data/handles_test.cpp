// The handle system through the record's procs, and its leak and lock accounting.
#include <gtest/gtest.h>

#include <cstring>

#include "standin/handles.h"

namespace standin {
namespace {

TEST(HandleSystem, ProcsAllocateLockResizeAndDispose) {
  HandleSystem hs;
  HandleProcs* p = hs.Procs();
  EXPECT_EQ(p->handleProcsVersion, 1);
  EXPECT_EQ(p->numHandleProcs, 8);

  Handle h = p->newProc(16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(p->getSizeProc(h), 16);
  auto* bytes = static_cast<uint8_t*>(p->lockProc(h, true));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << "new handles are zeroed";
  // Distinct bytes show below which part of the block survives each change of size.
  std::memcpy(bytes, "0123456789abcdef", 16);
  // A locked block must not move: resizing is refused until it is unlocked.
  EXPECT_EQ(p->setSizeProc(h, 4), kPlErrParam);
  p->unlockProc(h);
  EXPECT_EQ(p->setSizeProc(h, 4), kPlNoErr);
  EXPECT_EQ(p->getSizeProc(h), 4);
  EXPECT_EQ(p->setSizeProc(h, 6), kPlNoErr);
  // The block shrank to 4 bytes and then grew to 6. The two regained bytes must read as zero, not
  // as the old '4' and '5'.
  EXPECT_EQ(hs.Bytes(h), (std::vector<uint8_t>{'0', '1', '2', '3', 0, 0}));
  p->disposeProc(h);
  EXPECT_FALSE(hs.IsLive(h));

  Handle empty = p->newProc(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(p->lockProc(empty, false), nullptr) << "null from lock means no memory";
  p->unlockProc(empty);
  p->disposeProc(empty);
  EXPECT_EQ(p->newProc(-1), nullptr);
  // Invalid calls share a single line however many there are, so a size of 1 also means that no
  // leak and no open lock is reported.
  EXPECT_TRUE(hs.CheckBalance().size() == 1u) << "the negative size counts as an invalid call";
}

TEST(HandleSystem, SequenceAccountingReportsLeaksLocksAndBadCalls) {
  HandleSystem hs;
  HandleProcs* p = hs.Procs();
  Handle older = p->newProc(8);  // exists before the sequence: not its leak
  hs.BeginSequence();
  Handle params = p->newProc(2048);
  Handle leaked = p->newProc(10);
  Handle locked = p->newProc(3);
  Handle fine = p->newProc(5);
  p->lockProc(locked, true);
  p->lockProc(fine, true);
  p->unlockProc(fine);
  p->disposeProc(fine);
  p->disposeProc(fine);  // twice: invalid, but harmless
  p->unlockProc(older);  // never locked: unbalanced

  // The second disposal and the unlock of older count only as invalid calls, which leaves one
  // disposal and one unlock. Live is 4 and not 4 - 1 = 3, because it includes older, which created
  // does not.
  const HandleStats s = hs.Stats();
  EXPECT_EQ(s.created, 4);
  EXPECT_EQ(s.disposed, 1);
  EXPECT_EQ(s.locks, 2);
  EXPECT_EQ(s.unlocks, 1);
  EXPECT_EQ(s.invalidCalls, 2);
  EXPECT_EQ(s.live, 4);

  const uint64_t leakedId = hs.IdOf(leaked), lockedId = hs.IdOf(locked);
  // Handles passed here may outlive the sequence without being reported, which is why params is
  // missing from the expected lines.
  const std::vector<std::string> problems = hs.CheckBalance({params});
  const std::vector<std::string> expected = {
      "handle " + std::to_string(leakedId) + " (10 bytes) was never disposed of",
      "handle " + std::to_string(lockedId) + " (3 bytes) was never disposed of",
      "handle " + std::to_string(lockedId) + " is still locked 1 time(s)",
      "2 call(s) with an invalid handle or an unbalanced unlock"};
  // The order of the lines is part of the check, and a handle both leaked and locked gets a line
  // for each.
  EXPECT_EQ(problems, expected);

  p->unlockProc(locked);
  p->disposeProc(locked);
  p->disposeProc(leaked);
  // A new sequence also drops the two invalid calls counted above; otherwise the next check could
  // not come back empty.
  hs.BeginSequence();
  EXPECT_TRUE(hs.CheckBalance({params}).empty());
  EXPECT_EQ(hs.LockCount(params), 0);

  const std::vector<HandleEvent> log = hs.Log();
  EXPECT_TRUE(log.empty()) << "BeginSequence starts a new log";
}

TEST(HandleSystem, LogRecordsOperationsInOrder) {
  HandleSystem hs;
  HandleProcs* p = hs.Procs();
  Handle h = p->newProc(4);
  p->lockProc(h, true);
  p->unlockProc(h);
  p->disposeProc(h);
  const std::vector<HandleEvent> log = hs.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].kind, HandleEvent::kNew);
  EXPECT_EQ(log[1].kind, HandleEvent::kLock);
  EXPECT_TRUE(log[1].moveHigh);
  EXPECT_EQ(log[2].kind, HandleEvent::kUnlock);
  EXPECT_EQ(log[3].kind, HandleEvent::kDispose);
  // One id stays with the handle from its creation to its disposal, so log entries can be matched
  // by it.
  for (const HandleEvent& e : log) EXPECT_EQ(e.id, log[0].id);
}

TEST(HandleSystem, ProcsFollowTheActiveSystemAndSurviveWithoutOne) {
  auto first = std::make_unique<HandleSystem>();
  // The table is copied by value so that its procs can still be called after the system it came
  // from is destroyed.
  HandleProcs procs = *first->Procs();
  {
    HandleSystem second;  // newest is active
    Handle h = procs.newProc(1);
    EXPECT_TRUE(second.IsLive(h));
    EXPECT_FALSE(first->IsLive(h));
    procs.disposeProc(h);
    // Activation can be handed back while the newer system still exists. When second is then
    // destroyed at the end of the block, it is no longer the active one.
    first->MakeActive();
    h = procs.newProc(1);
    EXPECT_TRUE(first->IsLive(h));
    procs.disposeProc(h);
  }
  // This destroys the active system and the last one left, so the procs must now answer with null
  // and 0 instead of reaching into it.
  first.reset();
  EXPECT_EQ(HandleSystem::Active(), nullptr);
  EXPECT_EQ(procs.newProc(4), nullptr);
  EXPECT_EQ(procs.getSizeProc(nullptr), 0);
}

}  // namespace
}  // namespace standin
