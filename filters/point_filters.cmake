# The point-filter frame and the point filters built on it.
add_library(tav_pointframe STATIC ${CMAKE_CURRENT_LIST_DIR}/framework/PointFrame.cpp)
target_include_directories(tav_pointframe PUBLIC ${CMAKE_CURRENT_LIST_DIR}/framework ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_pointframe PUBLIC tav_imagekernels)
