# The point filters: the frame they run their pixels through, what they share (protection sliders,
# panel rows, pixel rules, the thumbnails of their method and preset lists) and the filter classes.
set(_tav_filters_dir ${CMAKE_CURRENT_LIST_DIR}/..)

# The frame alone: over the image kernels, without the filter classes.
add_library(tav_pointframe STATIC ${_tav_filters_dir}/framework/PointFrame.cpp)
target_include_directories(tav_pointframe PUBLIC ${_tav_filters_dir}/framework ${_tav_filters_dir}
                           ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_pointframe PUBLIC tav_imagekernels)

add_library(tav_filters_point STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PointFilter.cpp
  ${_tav_filters_dir}/SolarizationCurves.cpp
  ${_tav_filters_dir}/Foliage.cpp
  ${_tav_filters_dir}/WhiteNeutralizer.cpp
  ${_tav_filters_dir}/Solarization.cpp
  ${_tav_filters_dir}/SkylightFilter.cpp
  ${_tav_filters_dir}/RemoveColorCast.cpp
  ${_tav_filters_dir}/Polarization.cpp
  ${_tav_filters_dir}/SaturationStylizer.cpp
  ${_tav_filters_dir}/ProContrast.cpp
  ${_tav_filters_dir}/PhotoStylizer.cpp
  ${_tav_filters_dir}/PaperToner.cpp
  ${_tav_filters_dir}/Ink.cpp
  ${_tav_filters_dir}/IndianSummerPanel.cpp)
target_include_directories(tav_filters_point PUBLIC ${_tav_filters_dir} ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filters_point PUBLIC tav_pointframe tav_filterframework)

# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_point)

# The method and preset thumbnails are rendered by the bitmap generator with the filters' own
# arithmetic and curves.
target_sources(tav_bitmap_generator PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MethodThumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresetThumbnails.cpp
  ${_tav_filters_dir}/SolarizationCurves.cpp
  ${_tav_filters_dir}/framework/ToneCurve.cpp)
target_include_directories(tav_bitmap_generator PRIVATE ${_tav_filters_dir} ${CMAKE_CURRENT_LIST_DIR}
  ${_tav_filters_dir}/framework)
target_link_libraries(tav_bitmap_generator PRIVATE tav_imagekernels)
