# Document information for the main dialog: title, file name, camera model and ISO speed
# from the host's document and its EXIF block.
add_library(tav_docinfo STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ExifReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DocumentInfo.cpp
)
target_include_directories(tav_docinfo PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_docinfo PUBLIC pl_abi tav_wx_base)
# The image size comes from the host geometry accessors.
target_link_libraries(tav_docinfo PUBLIC vuroziz_geometry)
