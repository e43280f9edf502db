// The one list of the built-in filter classes, in registration order: the module registers them
// from first to last, so the last one heads the module's list and gets registry position 0.
//
// A filter joins by including its header and adding one row. The list references each factory
// directly: registrations spread over the filter files as static objects would be dropped by
// the linker from the static library that holds them.
#include "Ink.h"
#include "PaperToner.h"
#include "PhotoStylizer.h"
#include "ProContrast.h"
#include "SaturationStylizer.h"
#include "ipmModule.h"

const std::vector<ipmBuiltInFilter>& ipmBuiltInFilters() {
  static const std::vector<ipmBuiltInFilter> list = {
      // {"lup3::Foliage", "@tavLU.filtername.Foliage", &Foliage::Create},
      {"lup3::Ink", "@tavLU.filtername.Ink", &Ink::Create},
      {"lup3::PaperToner", "@tavLU.filtername.PaperToner", &PaperToner::Create},
      {"lup3::PhotoStylizer", "@tavLU.filtername.PhotoStylizer", &PhotoStylizer::Create},
      {"lup3::ProContrast", "@tavLU.filtername.ProContrast", &ProContrast::Create},
      {"lup3::SaturationStylizer", "@tavLU.filtername.SaturationStylizer", &SaturationStylizer::Create},
  };
  return list;
}
