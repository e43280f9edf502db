# The plug-in's parameter store: host-side types, control points and their types, the scripting
# descriptor's texts and quick-save slots.
set(TAV_PARAMS_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ControlPoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlPointParam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlPointType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostDescriptorWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostHandleAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicParametersHostIPM.cpp
)
add_library(tav_params_host STATIC ${TAV_PARAMS_HOST_SOURCES})
target_include_directories(tav_params_host PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_params_host PUBLIC tav_params pl_abi languagesdk)
