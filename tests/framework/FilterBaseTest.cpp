// The base classes through the entry block, with a host record that has no host behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "ipmFilter.h"

namespace {

// Calls filters through the function pointers of their entry block, as a host would, and checks
// what comes back. PlainFilter shows the base class's defaults and the ownership rule:
// releaseInstance deletes the filter, so those filters are made with new. ThrowingFilter objects
// live on the stack and are never released; they show the prefilter flag being cleared and
// exceptions being turned into status codes. The host record is zero except for its version, so it
// offers no slots to call.
_tavHost NoHost() {
  _tavHost host{};
  host.version = 1;
  return host;
}

// Overrides nothing but lets the tests see the flag and count deletions.
class PlainFilter : public ipmFilterEx {
 public:
  explicit PlainFilter(_tavHost* host, int* deleted = nullptr) : ipmFilterEx(host), m_deleted(deleted) {}
  ~PlainFilter() override {
    // The counter belongs to the test, so it can still be read once the filter is gone.
    if (m_deleted != nullptr) ++*m_deleted;
  }
  void SetFlag() { m_prefilterFlag = 1; }
  uint8_t Flag() const { return m_prefilterFlag; }

 private:
  int* m_deleted;
};

// PreFilter returns at once on the skip flag; Filter throws what the test asks for.
class ThrowingFilter : public ipmFilter {
 public:
  explicit ThrowingFilter(_tavHost* host) : ipmFilter(host) {}
  // Neither path touches the flag, so when a test finds it cleared, the entry function must have
  // done it.
  int PreFilter(IPM_CALL_PREFILTER* call) override {
    if (call->skip != 0) return 0;
    return 5;
  }
  int Filter(IPM_CALL_FILTER* call) override {
    // Quality serves only as a switch here: 1 and 2 pick the exception, any other value succeeds.
    if (call->quality == 1) throw std::bad_alloc();
    if (call->quality == 2) throw std::runtime_error("broken");
    return 0;
  }
  uint8_t Flag() const { return m_prefilterFlag; }
  void SetFlag() { m_prefilterFlag = 1; }
};

TEST(FilterBase, EntryBlockLeadsBackToTheFilter) {
  _tavHost host = NoHost();
  auto* filter = new PlainFilter(&host);
  _ipmEntryInstance* entry = filter->GetEntryInstance();
  EXPECT_EQ(3, entry->version);
  EXPECT_EQ(static_cast<void*>(filter), entry->instance);
  EXPECT_EQ(&ipmFilter::getFilterBounds, entry->getFilterBounds);
  EXPECT_EQ(&ipmFilter::getOutputFormat, entry->getOutputFormat);
  EXPECT_EQ(&ipmFilter::postfilter, entry->postfilter);
  EXPECT_EQ(&ipmFilter::convertParameters, entry->convertParameters);
  // This call frees the filter, so the test has no delete of its own and must not use the entry
  // block afterwards.
  EXPECT_EQ(0, entry->releaseInstance(entry));
}

TEST(FilterBase, DefaultsOfAFilterThatOverridesNothing) {
  _tavHost host = NoHost();
  int deleted = 0;
  auto* filter = new PlainFilter(&host, &deleted);
  _ipmEntryInstance* e = filter->GetEntryInstance();

  // The request reaches down to row 6 + 80 = 86 in an image 50 high, so an implementation that
  // clipped it would give a smaller height.
  IPM_CALL_GETFILTERBOUNDS bounds{100, 50, {5, 6, 70, 80}, {0, 0, 0, 0}, 0.5};
  EXPECT_EQ(0, e->getFilterBounds(e, &bounds));
  EXPECT_EQ(5, bounds.needed.x);
  EXPECT_EQ(80, bounds.needed.h);  // not clipped: the base copies

  IPM_CALL_GETOUTPUTFORMAT format{{1, {2, 3, 4, 5}, 6}, {}};
  EXPECT_EQ(0, e->getOutputFormat(e, &format));
  EXPECT_EQ(0, std::memcmp(&format.input, &format.output, sizeof(ipmFormat)));

  // The outputs start with values the defaults must replace, here a stale text and below a false
  // flag; a call that did nothing would fail.
  IPM_CALL_GETUIDESCRIPTION ui{"stale"};
  EXPECT_EQ(0, e->getUIDescription(e, &ui));
  EXPECT_EQ(nullptr, ui.text);

  IPM_CALL_ISPARAMETERENABLED enabled{"anything", false};
  EXPECT_EQ(0, e->isParameterEnabled(e, &enabled));
  EXPECT_TRUE(enabled.enabled);

  IPM_CALL_GETPREFILTERTYPE type{7, 0, 0};
  EXPECT_EQ(0, e->getPrefilterType(e, &type));
  EXPECT_EQ(7, type.type);
  // The type passed in stays 7, while the other two fields go from 0 to 1.
  EXPECT_EQ(1, type.second);
  EXPECT_EQ(1, type.third);

  IPM_CALL_GETINPUTPIXEL pixel{};
  // The one default in this test that answers 1 instead of 0.
  EXPECT_EQ(1, e->getInputPixel(e, &pixel));
  IPM_CALL_CONVERTPARAMETERS convert{};
  EXPECT_EQ(0, e->convertParameters(e, &convert));
  IPM_CALL_FILTER call{};
  EXPECT_EQ(0, e->filter(e, &call));
  IPM_CALL_POSTFILTER post{};
  EXPECT_EQ(0, e->postfilter(e, &post));
  IPM_CALL_UPDATEPARAMETER update{"Reset", nullptr, nullptr};
  EXPECT_EQ(0, e->updateParameter(e, &update));
  EXPECT_EQ(0, filter->GetDefaultParameters());

  EXPECT_EQ(0, e->releaseInstance(e));
  EXPECT_EQ(1, deleted);
}

TEST(FilterBase, ReleaseOfABlockWithoutInstanceDeletesNothing) {
  // The block itself is on the stack, so release must free neither it nor the null instance.
  _ipmEntryInstance empty{};
  empty.instance = nullptr;
  EXPECT_EQ(0, ipmFilter::releaseInstance(&empty));
}

TEST(FilterBase, PrefilterEntryClearsTheFlagEvenWhenPreFilterReturnsAtOnce) {
  _tavHost host = NoHost();
  ThrowingFilter filter(&host);
  _ipmEntryInstance* e = filter.GetEntryInstance();
  // The flag is set again before each of the two calls; otherwise the second check would pass on
  // the first call's clearing.
  filter.SetFlag();
  // The fourth value is the skip flag. With 1 PreFilter returns 0 at once; with 0, as in the
  // second call, it returns 5.
  IPM_CALL_PREFILTER skip{nullptr, 1.0, 1, 1, 1, 0, 0};
  EXPECT_EQ(0, e->prefilter(e, &skip));
  EXPECT_EQ(0, filter.Flag());
  filter.SetFlag();
  IPM_CALL_PREFILTER run{nullptr, 1.0, 1, 0, 1, 0, 0};
  EXPECT_EQ(5, e->prefilter(e, &run));  // the filter's own status passes through
  EXPECT_EQ(0, filter.Flag());
}

TEST(FilterBase, NoExceptionLeavesTheEntryBlock) {
  _tavHost host = NoHost();
  ThrowingFilter filter(&host);
  _ipmEntryInstance* e = filter.GetEntryInstance();
  IPM_CALL_FILTER outOfMemory{nullptr, nullptr, {0, 0, 1, 1}, 1.0, 1, 0};
  IPM_CALL_FILTER broken{nullptr, nullptr, {0, 0, 1, 1}, 1.0, 2, 0};
  // Running out of memory has a status of its own, -108; the runtime error comes back as -30100.
  EXPECT_EQ(-108, e->filter(e, &outOfMemory));
  EXPECT_EQ(-30100, e->filter(e, &broken));
}

}  // namespace
