# The second group of point filters, on the point-filter frame.
add_library(tav_filters_point2 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SaturationStylizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProContrast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhotoStylizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaperToner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IndianSummerPanel.cpp)
target_include_directories(tav_filters_point2 PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filters_point2 PUBLIC tav_filterframework tav_pointframe)
# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_point2)
