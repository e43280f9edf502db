# Document information for the main dialog: title, file name, camera model and ISO speed
# from the host's document and its EXIF block.
find_package(wxWidgets REQUIRED COMPONENTS base)
add_library(tav_docinfo STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ExifReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocumentInfo.cpp
)
target_include_directories(tav_docinfo PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(tav_docinfo SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
set(_tav_docinfo_wx_defs ${wxWidgets_DEFINITIONS})
list(FILTER _tav_docinfo_wx_defs EXCLUDE REGEX "wxUSE_GUI")
target_compile_definitions(tav_docinfo PUBLIC ${_tav_docinfo_wx_defs})
target_link_libraries(tav_docinfo PUBLIC pl_abi ${wxWidgets_LIBRARIES})
# The image size comes from the host geometry accessors.
target_link_libraries(tav_docinfo PUBLIC vuroziz_geometry)
