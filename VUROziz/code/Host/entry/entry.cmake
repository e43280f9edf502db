# The plug-in's entry: selectors, run block, final render, Start and About. It runs the main dialog;
# the host services and the application object it shares with the dialog lie below both.
add_library(tav_entry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PluginEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartSelector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AboutSelector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FinalRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EntryRegistryIPM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterListing.cpp)
target_include_directories(tav_entry PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_entry PUBLIC gui_embed gui_dialogs tav_dialog tav_host_services vuroziz_geometry tav_params_host
                      languagesdk tav_builtin_loc tav_filterhost tav_filterobject tav_preview tav_pixelcolor tav_filters plrt tav_wx_core)
set_target_properties(tav_entry PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
