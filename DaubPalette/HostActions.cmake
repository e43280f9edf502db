# The palette's host action routines: plain functions over the action suites, tested headless.
add_library(daub_host_actions STATIC ${CMAKE_CURRENT_LIST_DIR}/HostActions.cpp)
target_include_directories(daub_host_actions PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(daub_host_actions PUBLIC pl_abi)
set_target_properties(daub_host_actions PROPERTIES POSITION_INDEPENDENT_CODE ON
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
