// The one list of the built-in filter classes, in registration order: the module registers them
// from first to last, so the last one heads the module's list and gets registry position 0.
//
// A filter joins by including its header and adding one row. The list references each factory
// directly: registrations spread over the filter files as static objects would be dropped by
// the linker from the static library that holds them.
#include "ipmModule.h"

const std::vector<ipmBuiltInFilter>& ipmBuiltInFilters() {
  static const std::vector<ipmBuiltInFilter> list = {
      // {"lup3::Foliage", "@tavLU.filtername.Foliage", &Foliage::Create},
  };
  return list;
}
