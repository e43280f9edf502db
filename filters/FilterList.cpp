// The one list of the built-in filter classes, in registration order: the module registers them
// from first to last, so the last one heads the module's list and gets registry position 0.
//
// A filter joins by including its header and adding one row. The list references each factory
// directly: registrations spread over the filter files as static objects would be dropped by
// the linker from the static library that holds them.
#include "ipmModule.h"

#include "BWConversion.h"
#include "BiColorFilter.h"
#include "BiColorUserDefined.h"
#include "BrillianceWarmth.h"
#include "BurntSienna.h"
#include "ClassicalSoftFocus.h"
#include "ColorStylizer.h"
#include "Colorize.h"
#include "ContrastColorRange.h"
#include "ContrastOnly.h"
#include "DarkenLightenCenter.h"
#include "DetailStylizer.h"
#include "Duplex.h"
#include "DynamicSkinSoftener.h"
#include "EnVogue.h"
#include "FilmTypes.h"
#include "Flux.h"
#include "Fog.h"
#include "Foliage.h"
#include "Glamour.h"
#include "Graduated.h"
#include "GraduatedFog.h"
#include "Grain.h"
#include "GraduatedNeutralDensity.h"
#include "GraduatedUserDefined.h"
#include "Highkey.h"
#include "IndianSummer.h"
#include "InfraredFilm.h"
#include "InfraredThermalCamera.h"
#include "Ink.h"
#include "Lowkey.h"
#include "Midnight.h"
#include "MondayMorning.h"
#include "OldPhoto.h"
#include "PaperToner.h"
#include "Pastel.h"
#include "PhotoStylizer.h"
#include "Polarization.h"
#include "PolaroidTransfer.h"
#include "ProContrast.h"
#include "Reflector.h"
#include "RemoveColorCast.h"
#include "SaturationStylizer.h"
#include "SelectiveContrast.h"
#include "SkylightFilter.h"
#include "Solarization.h"
#include "Sunshine.h"
#include "Vignette.h"
#include "VignetteBlur.h"
#include "WhiteNeutralizer.h"

// Supplies the module with its table of built-in filters, built on the first call and shared by
// every later one. Each row ties an identifier and a label key to the address of a static Create
// function. Building the table creates no filter: a filter object comes into being only when
// somebody calls a row's factory with a host, and in the filters whose Create is a plain new, the
// caller receives the new object. Because the table lives inside the function, it is ready even
// for code that asks for it while other static objects are still being initialised.
const std::vector<ipmBuiltInFilter>& ipmBuiltInFilters() {
  // Row order is behaviour, not layout. The table has 52 rows, so, counting within this list,
  // WhiteNeutralizer takes position 0 and BiColorFilters position 51; a row inserted in the middle
  // moves every row above it up by one, and a row appended at the end moves all of them. Only the
  // place between the braces counts, and the numbers after some rows play no part. The identifier
  // need not match the class: BleachBypass creates EnVogue, TonalContrast creates
  // SelectiveContrast and FilmGrain creates Grain, so search by factory as well as by name before
  // renaming or removing anything.
  static const std::vector<ipmBuiltInFilter> list = {
      {"lup3::BiColorFilters", "@tavLU.filtername.BiColorFilters", &BiColorFilter::Create},
      {"lup3::BiColorUserDefined", "@tavLU.filtername.BiColorUserDefined", &BiColorUserDefined::Create},
      {"lup3::BrillianceWarmth", "@tavLU.filtername.BrillianceWarmth", &BrillianceWarmth::Create},  // 3
      {"lup3::BurntSienna", "@tavLU.filtername.BurntSienna", &BurntSienna::Create},  // 4
      {"lup3::BWConversion", "@tavLU.filtername.BWConversion", &BWConversion::Create},  // 5
      {"lup3::ClassicalSoftFocus", "@tavLU.filtername.ClassicalSoftFocus", &ClassicalSoftFocus::Create},  // 6
      {"lup3::Colorize", "@tavLU.filtername.Colorize", &Colorize::Create},  // 7
      {"lup3::ColorStylizer", "@tavLU.filtername.ColorStylizer", &ColorStylizer::Create},  // 8
      {"lup3::ContrastColorRange", "@tavLU.filtername.ContrastColorRange", &ContrastColorRange::Create},  // 9
      {"lup3::ContrastOnly", "@tavLU.filtername.ContrastOnly", &ContrastOnly::Create},  // 10
      {"lup3::CrossBalanceFT", "@tavLU.filtername.CrossBalance", &FilmType_CrossBal::Create},
      {"lup3::CrossProcessingFT", "@tavLU.filtername.CrossProcessing", &FilmType_CrossProc::Create},
      {"lup3::DarkenLightenCenter", "@tavLU.filtername.DarkenLightenCenter", &DarkenLightenCenter::Create},
      {"lup3::DetailStylizer", "@tavLU.filtername.DetailStylizer", &DetailStylizer::Create},  // 12
      {"lup3::Duplex", "@tavLU.filtername.Duplex", &Duplex::Create},  // 13
      {"lup3::DynamicSkinSoftener", "@tavLU.filtername.DynamicSkinSoftener", &DynamicSkinSoftener::Create},  // 14
      {"lup3::BleachBypass", "@tavLU.filtername.BleachBypass", &EnVogue::Create},  // 15
      {"lup3::FilmEffectsFT", "@tavLU.filtername.FilmEffects", &FilmType::Create},
      {"lup3::FilmGrain", "@tavLU.filtername.FilmGrain", &Grain::Create},
      {"lup3::Flux", "@tavLU.filtername.Flux", &Flux::Create},  // 19
      {"lup3::Fog", "@tavLU.filtername.Fog", &Fog::Create},  // 20
      {"lup3::Foliage", "@tavLU.filtername.Foliage", &Foliage::Create},                                // 21
      {"lup3::GlamourGlow", "@tavLU.filtername.GlamourGlow", &Glamour::Create},  // 22
      {"lup3::GraduatedFilters", "@tavLU.filtername.GraduatedFilters", &Graduated::Create},
      {"lup3::GraduatedFog", "@tavLU.filtername.GraduatedFog", &GraduatedFog::Create},
      {"lup3::GraduatedNeutralDensity", "@tavLU.filtername.GraduatedNeutralDensity", &GraduatedNeutralDensity::Create},
      {"lup3::GraduatedUserDefined", "@tavLU.filtername.GraduatedUserDefined", &GraduatedUserDefined::Create},
      {"lup3::HighKey", "@tavLU.filtername.HighKey", &Highkey::Create},  // 28
      {"lup3::IndianSummer", "@tavLU.filtername.IndianSummer", &IndianSummer::Create},  // 29
      {"lup3::InfraredFilm", "@tavLU.filtername.InfraredFilm", &InfraredFilm::Create},  // 30
      {"lup3::InfraredThermalCamera", "@tavLU.filtername.InfraredThermalCamera", &InfraredThermalCamera::Create},
      {"lup3::Ink", "@tavLU.filtername.Ink", &Ink::Create},                                            // 32
      {"lup3::LowKey", "@tavLU.filtername.LowKey", &Lowkey::Create},  // 33
      {"lup3::Midnight", "@tavLU.filtername.Midnight", &Midnight::Create},  // 34
      {"lup3::MondayMorning", "@tavLU.filtername.MondayMorning", &MondayMorning::Create},              // 35
      {"lup3::OldPhoto", "@tavLU.filtername.OldPhoto", &OldPhoto::Create},                             // 36
      {"lup3::PaperToner", "@tavLU.filtername.PaperToner", &PaperToner::Create},                       // 37
      {"lup3::Pastel", "@tavLU.filtername.Pastel", &Pastel::Create},                                   // 38
      {"lup3::PhotoStylizer", "@tavLU.filtername.PhotoStylizer", &PhotoStylizer::Create},              // 39
      {"lup3::Polarization", "@tavLU.filtername.Polarization", &Polarization::Create},                 // 40
      {"lup3::PolaroidTransfer", "@tavLU.filtername.PolaroidTransfer", &PolaroidTransfer::Create},
      {"lup3::ProContrast", "@tavLU.filtername.ProContrast", &ProContrast::Create},                    // 42
      {"lup3::ReflectorEffects", "@tavLU.filtername.ReflectorEffects", &Reflector::Create},
      {"lup3::RemoveColorCast", "@tavLU.filtername.RemoveColorCast", &RemoveColorCast::Create},        // 44
      {"lup3::SaturationStylizer", "@tavLU.filtername.SaturationStylizer", &SaturationStylizer::Create},  // 45
      {"lup3::TonalContrast", "@tavLU.filtername.TonalContrast", &SelectiveContrast::Create},
      {"lup3::SkylightFilter", "@tavLU.filtername.SkylightFilter", &SkylightFilter::Create},           // 47
      {"lup3::Solarization", "@tavLU.filtername.Solarization", &Solarization::Create},                 // 48
      {"lup3::Sunshine", "@tavLU.filtername.sunshine", &Sunshine::Create},                             // 49
      {"lup3::Vignette", "@tavLU.filtername.Vignette", &Vignette::Create},
      {"lup3::VignetteBlur", "@tavLU.filtername.VignetteBlur", &VignetteBlur::Create},
      {"lup3::WhiteNeutralizer", "@tavLU.filtername.WhiteNeutralizer", &WhiteNeutralizer::Create},     // 52
  };
  // Hands out a reference to the one table, not a copy. It is const and nothing here changes it
  // after it is built, so references to its rows and the row positions stay valid until static
  // objects are destroyed at program exit. A caller that wants another order or a subset has to
  // copy the vector first.
  return list;
}
