# The built-in localisation documents, compiled in from the .loc files beside this fragment.
set(_tav_loc_tables VUROziz CommonCtrl tavLU)
foreach(t IN LISTS _tav_loc_tables)
  set(_tav_loc_file ${CMAKE_CURRENT_LIST_DIR}/loc/${t}.loc)
  file(READ ${_tav_loc_file} TAV_LOC_${t})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tav_loc_file})
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuiltInLocalization.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/BuiltInLocalization.cpp @ONLY)
add_library(tav_builtin_loc STATIC ${CMAKE_CURRENT_BINARY_DIR}/BuiltInLocalization.cpp)
target_include_directories(tav_builtin_loc PUBLIC ${CMAKE_CURRENT_LIST_DIR})
