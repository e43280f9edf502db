// The plug-in's entry in a bundle of its own whose registry holds the test filters, so the host
// can run, repeat and play a filter through the real entry before the product's filters exist.
#include "PluginEntry.h"
#include "TestFilterObject.h"
#include "pl/entry.h"

namespace {
entry_test::FilterLog s_log;
const bool s_installed = (entry_test::InstallTestRegistry(&s_log), true);
}  // namespace

PL_DECLARE_MAIN_ENTRY(int, EntryTestBundleMain, int16_t selector, FilterRecord* record, intptr_t* data,
                      int16_t* result);

extern "C" int EntryTestBundleMain(int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result) {
  return FilterEntryMain(selector, record, data, result);
}
