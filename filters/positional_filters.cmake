# The positional filters: the pixel-loop frame with the pixel's place, scratch images and the
# centre point, and the filters built on it.
add_library(tav_filters_positional STATIC
  ${CMAKE_CURRENT_LIST_DIR}/framework/PositionalFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BiColorFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BiColorUserDefined.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DarkenLightenCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GradientCurves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graduated.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraduatedFog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraduatedNeutralDensity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraduatedUserDefined.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDefinedTint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InfraredThermalCamera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Reflector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vignette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VignetteBlur.cpp)
target_include_directories(tav_filters_positional PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/framework)
target_link_libraries(tav_filters_positional PUBLIC tav_filters_point tav_pointframe tav_filterframework)

# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_positional)

# The item thumbnails of these filters are drawn by the bitmap generator.
target_sources(tav_bitmap_generator PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PositionalThumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GradientCurves.cpp ${CMAKE_CURRENT_LIST_DIR}/framework/ToneCurve.cpp)
