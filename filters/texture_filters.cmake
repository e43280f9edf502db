# The kernel frame of the multi-pass filter kernels (scratch images, passes, readers, writers,
# point samplers, blur reach, noise tables) and the texture filters built on it.
add_library(tav_kernelframe STATIC ${CMAKE_CURRENT_LIST_DIR}/framework/KernelFrame.cpp)
target_include_directories(tav_kernelframe PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/framework
                           PRIVATE ${PROJECT_SOURCE_DIR}/VUROziz/kernels)
target_link_libraries(tav_kernelframe PUBLIC tav_filters_softglow tav_filters_positional tav_filters_point
                      tav_pointframe tav_filterframework PRIVATE plrt)

add_library(tav_filters_texture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Grain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolaroidTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectiveContrast.cpp)
target_include_directories(tav_filters_texture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filters_texture PUBLIC tav_kernelframe tav_floatrowtable)

# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_texture)
