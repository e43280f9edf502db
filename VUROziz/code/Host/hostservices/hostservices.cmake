# What the main dialog and the preview window ask of the host and of the plug-in's application,
# kept below both and below the entry that runs them, so that the libraries form no cycle: drawing
# through the host, its colour picker and colour conversions, one pixel of the document; the
# toolkit application with its key filter; the bundle's identifier.
add_library(tav_host_services STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HostBitmaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VUROzizApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PluginIdentity.cpp)
target_include_directories(tav_host_services PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_host_services PUBLIC gui_embed gui_kit tav_pixelcolor vuroziz_geometry tav_params languagesdk pl_abi
                      tav_wx_core)
set_target_properties(tav_host_services PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
