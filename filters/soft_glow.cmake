# The soft-glow filters: the frame that reads a blurred copy of the input beside it, and the
# filters built on it.
add_library(tav_filters_softglow STATIC
  ${CMAKE_CURRENT_LIST_DIR}/framework/SoftGlowFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftGlowPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pastel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OldPhoto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MondayMorning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sunshine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftFocusPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Glamour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicSkinSoftener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Duplex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassicalSoftFocus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Midnight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InfraredFilm.cpp)
target_include_directories(tav_filters_softglow PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/framework)
target_link_libraries(tav_filters_softglow PUBLIC tav_filters_positional tav_filters_point tav_pointframe tav_filterframework)
# Filters are built for speed (the flags of the whole build otherwise).

# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_softglow)

# The list thumbnails of these filters are rendered by the bitmap generator with their own
# arithmetic and curves.
target_sources(tav_bitmap_generator PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SoftGlowThumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftGlowPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftFocusPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/ToneCurve.cpp)
target_include_directories(tav_bitmap_generator PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/framework ${PROJECT_SOURCE_DIR}/VUROziz/code/Host
  $<TARGET_PROPERTY:tav_params,INTERFACE_INCLUDE_DIRECTORIES>)
