# The palette's host action routines and its side of the filter run protocol: plain functions over
# the action suites, tested headless against the stand-in automation host.
add_library(daub_host_actions STATIC ${CMAKE_CURRENT_LIST_DIR}/HostActions.cpp
            ${CMAKE_CURRENT_LIST_DIR}/LayerSequences.cpp
            ${CMAKE_CURRENT_LIST_DIR}/FilterRunProtocol.cpp)
target_include_directories(daub_host_actions PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(daub_host_actions PUBLIC pl_abi tav_wx_base)
set_target_properties(daub_host_actions PROPERTIES POSITION_INDEPENDENT_CODE ON
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
