# Pixel colour sampling and the host colour-services wrappers: used by the host record's image
# suite and by the filter object, so it stands alone.
add_library(tav_pixelcolor STATIC ${CMAKE_CURRENT_LIST_DIR}/PixelColor.cpp)
target_include_directories(tav_pixelcolor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_pixelcolor PUBLIC tav_imagekernels pl_abi)

# The control-point mask and the blend through it.
add_library(tav_cpmask STATIC ${CMAKE_CURRENT_LIST_DIR}/ControlPointMask.cpp)
target_include_directories(tav_cpmask PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_cpmask PUBLIC tav_imagekernels)
tav_optimise(tav_cpmask)

# The filter objects: base classes, the filter object of a filter instance and its result buffers.
add_library(tav_filterobject STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FilterObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPMFilterBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPMFilterObject.cpp)
target_include_directories(tav_filterobject PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filterobject PUBLIC tav_cpmask tav_pixelcolor tav_preview tav_previewimage tav_filterframework
                      tav_params_host tav_params)
