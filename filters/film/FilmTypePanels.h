// The UI descriptions of the film type designer and its three filters.
#ifndef TAV_FILM_TYPE_PANELS_H
#define TAV_FILM_TYPE_PANELS_H

#include <string>

namespace tav::film {

const std::string& DesignerDescription();
const std::string& FilmEffectsDescription();
const std::string& CrossBalanceDescription();
const std::string& CrossProcessingDescription();

}  // namespace tav::film

#endif  // TAV_FILM_TYPE_PANELS_H
