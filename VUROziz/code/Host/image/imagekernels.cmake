# Image kernels: image records, implementation level, output runs, region copy and histogram.
add_library(tav_imagekernels STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ImageCreation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImplementationLevel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputRuns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SourceReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CopyKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageHistogram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavThreads.cpp)
target_include_directories(tav_imagekernels PUBLIC ${CMAKE_CURRENT_LIST_DIR})
find_package(Threads REQUIRED)
target_link_libraries(tav_imagekernels PUBLIC Threads::Threads)
# Kernels and pixel loops: -O3, where vectorisation pays.
tav_optimise(tav_imagekernels)

# Images over preview buffers, kept apart so that the kernels do not depend on the preview.
add_library(tav_previewimage STATIC ${CMAKE_CURRENT_LIST_DIR}/PreviewImage.cpp)
target_link_libraries(tav_previewimage PUBLIC tav_imagekernels)
target_link_libraries(tav_imagekernels PUBLIC tav_boundary)
