# The point-filter frame and the point filters built on it.

# The frame alone: over the image kernels, without the filter classes.
add_library(tav_pointframe STATIC ${CMAKE_CURRENT_LIST_DIR}/framework/PointFrame.cpp)
target_include_directories(tav_pointframe PUBLIC ${CMAKE_CURRENT_LIST_DIR}/framework ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_pointframe PUBLIC tav_imagekernels)

# The point filter classes and what they share on the filter framework.
add_library(tav_filters_point STATIC
  ${CMAKE_CURRENT_LIST_DIR}/framework/PointFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointFilterCurves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Foliage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WhiteNeutralizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Solarization.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkylightFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RemoveColorCast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Polarization.cpp)
target_link_libraries(tav_filters_point PUBLIC tav_pointframe tav_filterframework)

# The module's registration list names these classes.
if(TARGET tav_filters)
  target_link_libraries(tav_filters PUBLIC tav_filters_point)
endif()

# The method thumbnails of Foliage and Solarization are rendered by the bitmap generator with the
# filters' own arithmetic.
if(TARGET tav_bitmap_generator)
  target_sources(tav_bitmap_generator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PointThumbnails.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PointFilterCurves.cpp
    ${CMAKE_CURRENT_LIST_DIR}/framework/ToneCurve.cpp)
  target_include_directories(tav_bitmap_generator PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/framework
    ${PROJECT_SOURCE_DIR}/VUROziz/code/Host)
endif()
