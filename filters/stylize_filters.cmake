# The stylize filters and the float row table of the tonal-grid kernels.
add_library(tav_floatrowtable STATIC ${CMAKE_CURRENT_LIST_DIR}/framework/FloatRowTable.cpp)
target_include_directories(tav_floatrowtable PUBLIC ${CMAKE_CURRENT_LIST_DIR}/framework)

add_library(tav_filters_stylize STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DetailStylizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Flux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EnVogue.cpp)
target_include_directories(tav_filters_stylize PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/framework)
target_link_libraries(tav_filters_stylize PUBLIC tav_kernelframe tav_filters_softglow tav_filters_positional tav_filters_point
                      tav_pointframe tav_floatrowtable tav_filterframework)

# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_stylize)

# The list thumbnails of these filters are drawn by the bitmap generator with their own arithmetic.
target_sources(tav_bitmap_generator PRIVATE ${CMAKE_CURRENT_LIST_DIR}/StylizeThumbnails.cpp)
