/*
 * Connects the host's plain function pointers to a filter's virtual methods. The constructor fills
 * the entry block with the static block functions and a pointer to the filter; each block function
 * later recovers the filter from that pointer and makes its virtual call inside Guarded. The
 * virtual defaults let a derived class override just the operations it needs. The block is a
 * member of the filter, so both end together in releaseInstance.
 */
#include "ipmFilter.h"

#include <new>
#include <utility>

#include "tavBoundary.h"

namespace {

// The constructor stores an ipmFilter pointer in the void pointer, so the cast back must name
// exactly that type, not a derived class.
ipmFilter* FilterOf(_ipmEntryInstance* entry) { return static_cast<ipmFilter*>(entry->instance); }

// The block functions are the filter's C boundary: nothing thrown inside a filter leaves them.
template <class Body>
int Guarded(Body&& body) noexcept {
  // The two codes are the answers for an allocation failure and for any other exception. As
  // Guarded is noexcept, an exception that still got past this call would end the process.
  return tavGuardBoundary(-108, -30100, std::forward<Body>(body));
}

}  // namespace

ipmFilter::ipmFilter(_tavHost* host) : m_host(host) {
  m_entry.version = 3;
  // The block points back at this very object, so the filter must stay at its address while the
  // host holds the block; the deleted copy operations help to keep that so.
  m_entry.instance = this;
  m_entry.releaseInstance = &ipmFilter::releaseInstance;
  m_entry.getOutputFormat = &ipmFilter::getOutputFormat;
  m_entry.getFilterBounds = &ipmFilter::getFilterBounds;
  m_entry.getUIDescription = &ipmFilter::getUIDescription;
  m_entry.prefilter = &ipmFilter::prefilter;
  m_entry.filter = &ipmFilter::filter;
  m_entry.updateParameter = &ipmFilter::updateParameter;
  m_entry.isParameterEnabled = &ipmFilter::isParameterEnabled;
  m_entry.postfilter = &ipmFilter::postfilter;
  m_entry.getPrefilterType = &ipmFilter::getPrefilterType;
  m_entry.getInputPixel = &ipmFilter::getInputPixel;
  m_entry.convertParameters = &ipmFilter::convertParameters;
}

// The destructor is virtual because releaseInstance deletes derived filters through an ipmFilter
// pointer.
ipmFilter::~ipmFilter() = default;
ipmFilterEx::~ipmFilterEx() = default;

int ipmFilter::GetFilterBounds(IPM_CALL_GETFILTERBOUNDS* call) {
  // This suits a filter that reads just the input pixels at its output positions; one that reads
  // neighbours has to widen needed, as ipmLUFilter does with its margin.
  call->needed = call->requested;
  return 0;
}
int ipmFilter::GetOutputFormat(IPM_CALL_GETOUTPUTFORMAT* call) {
  call->output = call->input;
  return 0;
}
int ipmFilter::GetUIDescription(IPM_CALL_GETUIDESCRIPTION* call) {
  call->text = nullptr;
  return 0;
}
int ipmFilter::PreFilter(IPM_CALL_PREFILTER*) { return 0; }
int ipmFilter::Filter(IPM_CALL_FILTER*) { return 0; }
int ipmFilter::PostFilter(IPM_CALL_POSTFILTER*) { return 0; }
int ipmFilter::GetPrefilterType(IPM_CALL_GETPREFILTERTYPE* call) {
  // The type field is left as the caller set it.
  call->second = 1;
  call->third = 1;
  return 0;
}
int ipmFilter::UpdateParameter(IPM_CALL_UPDATEPARAMETER*) { return 0; }
int ipmFilter::IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) {
  call->enabled = true;
  return 0;
}
int ipmFilter::GetInputPixel(IPM_CALL_GETINPUTPIXEL*) { return 1; }
int ipmFilter::ConvertParameters(IPM_CALL_CONVERTPARAMETERS*) { return 0; }
// No block function leads here; ipmLUFilter calls it when the "Reset" parameter changes.
int ipmFilter::GetDefaultParameters() { return 0; }

// ---- block functions ------------------------------------------------------------------------------

int ipmFilter::releaseInstance(_ipmEntryInstance* entry) {
  // Deleting the filter destroys the block that entry points to, so the caller must not use entry
  // afterwards. The guarded result is dropped, and the answer is 0 even if something was thrown.
  Guarded([&] {
    delete FilterOf(entry);
    return 0;
  });
  return 0;
}
int ipmFilter::getOutputFormat(_ipmEntryInstance* entry, IPM_CALL_GETOUTPUTFORMAT* call) {
  return Guarded([&] { return FilterOf(entry)->GetOutputFormat(call); });
}
int ipmFilter::getFilterBounds(_ipmEntryInstance* entry, IPM_CALL_GETFILTERBOUNDS* call) {
  return Guarded([&] { return FilterOf(entry)->GetFilterBounds(call); });
}
int ipmFilter::getUIDescription(_ipmEntryInstance* entry, IPM_CALL_GETUIDESCRIPTION* call) {
  return Guarded([&] { return FilterOf(entry)->GetUIDescription(call); });
}
int ipmFilter::prefilter(_ipmEntryInstance* entry, IPM_CALL_PREFILTER* call) {
  return Guarded([&] {
    ipmFilter* f = FilterOf(entry);
    // The flag is cleared here rather than in PreFilter, so an override need not remember to do
    // it.
    f->m_prefilterFlag = 0;
    return f->PreFilter(call);
  });
}
int ipmFilter::filter(_ipmEntryInstance* entry, IPM_CALL_FILTER* call) {
  return Guarded([&] { return FilterOf(entry)->Filter(call); });
}
int ipmFilter::updateParameter(_ipmEntryInstance* entry, IPM_CALL_UPDATEPARAMETER* call) {
  return Guarded([&] { return FilterOf(entry)->UpdateParameter(call); });
}
int ipmFilter::isParameterEnabled(_ipmEntryInstance* entry, IPM_CALL_ISPARAMETERENABLED* call) {
  return Guarded([&] { return FilterOf(entry)->IsParameterEnabled(call); });
}
int ipmFilter::postfilter(_ipmEntryInstance* entry, IPM_CALL_POSTFILTER* call) {
  return Guarded([&] { return FilterOf(entry)->PostFilter(call); });
}
int ipmFilter::getPrefilterType(_ipmEntryInstance* entry, IPM_CALL_GETPREFILTERTYPE* call) {
  return Guarded([&] { return FilterOf(entry)->GetPrefilterType(call); });
}
int ipmFilter::getInputPixel(_ipmEntryInstance* entry, IPM_CALL_GETINPUTPIXEL* call) {
  return Guarded([&] { return FilterOf(entry)->GetInputPixel(call); });
}
int ipmFilter::convertParameters(_ipmEntryInstance* entry, IPM_CALL_CONVERTPARAMETERS* call) {
  return Guarded([&] { return FilterOf(entry)->ConvertParameters(call); });
}
