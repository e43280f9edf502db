# Host rectangles and geometry conversions: static library used by the filter plug-in.
add_library(vuroziz_geometry STATIC ${CMAKE_CURRENT_LIST_DIR}/FilterGeometry.cpp)
target_include_directories(vuroziz_geometry PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Only the toolkit's inline geometry classes are used here: its headers, not its libraries.
target_link_libraries(vuroziz_geometry PUBLIC tav_wx_core_headers)
target_link_libraries(vuroziz_geometry PUBLIC pl_abi)
# The image record types, header only.
target_include_directories(vuroziz_geometry PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../image)
# Linked into plug-in bundles, which export only their entry.
set_target_properties(vuroziz_geometry PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
