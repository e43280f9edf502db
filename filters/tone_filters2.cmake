# The second tone and colour filters, on the point-filter frame and the point filters' shared
# protection sliders and panel rows.
add_library(tav_filters_tone2 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ToneColorCurves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IndianSummer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContrastOnly.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContrastColorRange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorStylizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Colorize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BWConversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BurntSienna.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BrillianceWarmth.cpp)
target_include_directories(tav_filters_tone2 PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filters_tone2 PUBLIC tav_filters_point tav_filterframework tav_pointframe)

# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_tone2)

# The method thumbnails of Dezoro Rivari, Colorize and B/W Conversion are rendered by the bitmap
# generator with the filters' own arithmetic and curves.
target_sources(tav_bitmap_generator PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ToneColorThumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToneColorCurves.cpp)
