# The second group of point filters, on the point-filter frame and the point filters' shared
# protection sliders and panel building blocks.
add_library(tav_filters_point2 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SaturationStylizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProContrast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhotoStylizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaperToner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IndianSummerPanel.cpp)
target_include_directories(tav_filters_point2 PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filters_point2 PUBLIC tav_filters_point tav_filterframework tav_pointframe)

# The module's registration list names these classes.
if(TARGET tav_filters)
  target_link_libraries(tav_filters PUBLIC tav_filters_point2)
endif()

# The preset thumbnails of these filters are rendered by the bitmap generator with their own
# arithmetic and curves.
if(TARGET tav_bitmap_generator)
  target_sources(tav_bitmap_generator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Point2Thumbnails.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framework/ToneCurve.cpp)
  target_include_directories(tav_bitmap_generator PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/framework ${PROJECT_SOURCE_DIR}/VUROziz/code/Host)
endif()
