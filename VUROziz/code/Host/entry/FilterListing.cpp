#include "FilterListing.h"

#include <memory>
#include <string>

#include "DialogPreferences.h"
#include "FilterBrowser.h"
#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"
#include "PluginEntry.h"
#include "StartSelector.h"
#include "TextForms.h"

namespace {

using tav_params::ToUtf8;

// The browser's categories that hold the filter, by their names; the "All" tab's name for one that
// only that tab shows.
std::string CategoriesOf(const wxString& id) {
  std::string names;
  const auto& members = VUROzizFilterbrowser::CategoryMembers();
  for (size_t k = 0; k < members.size(); ++k)
    for (const char* member : members[k])
      if (id == wxString("lup3::") + member) {
        names += (names.empty() ? "" : ", ") + ToUtf8(Localizer::TranslateString(vuroziz::CategoryTitleKey(int(k))));
        break;
      }
  if (names.empty()) names = ToUtf8(Localizer::Translate("@VUROziz.Toolbar.FilterbrowserTabCtrl.CategoryName.All"));
  return names;
}

}  // namespace

int ListOfferedFilters(PlFilterListingVisit visit, void* context) {
  if (!visit || !StartToolkit(false)) return 1;
  int status = 1;
  bool environment = false;
  try {
    const wxString folder = GetPluginFolder();
    CreatePreferencesConfig();
    environment = true;
    SetUpLanguage(folder);
    // No host record: nothing of a filter is made, only its entry read.
    const std::unique_ptr<EntryRegistry> registry = CreateFilterRegistry(EntryRegistryArgs{});
    IPMFilterRegistry* filters = registry->GetFilterRegistry();
    if (filters && LoadOfferedFilters(registry.get(), folder) == 0) {
      wxArrayString ids;
      filters->GetFilterNames(ids, true);
      for (const wxString& id : ids)
        visit(context, ToUtf8(id).c_str(), ToUtf8(filters->GetDisplayName(id)).c_str(), CategoriesOf(id).c_str());
      status = 0;
    }
  } catch (...) {
    status = 1;
  }
  if (environment) {
    Localizer::Destroy();
    DeletePreferencesConfig();
  }
  StopToolkit();
  return status;
}
