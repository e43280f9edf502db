# How the plug-in reads its product configuration, without the toolkit: the stand-in host reads
# the file through the same steps.
add_library(tav_filter_list INTERFACE)
target_include_directories(tav_filter_list INTERFACE ${CMAKE_CURRENT_LIST_DIR}/shared)

# The in-process filter host: host records and suites over the parameter store and the kernels,
# and the filter registry with the filter objects it makes.
add_library(tav_filterhost STATIC
  ${CMAKE_CURRENT_LIST_DIR}/VUROziz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPMFilterRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelRanges.cpp)
target_include_directories(tav_filterhost PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filterhost PUBLIC tav_filters tav_filterframework tav_filterobject tav_params_host
  tav_params vuroziz_geometry tav_pixelcolor tav_blur tav_imagekernels languagesdk pl_abi tav_wx_xml tav_filter_list)
