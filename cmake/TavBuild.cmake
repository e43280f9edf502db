# Project-wide helpers for tests and plug-in bundles.

# The toolkit, found once for the whole tree (wx-config is slow, and each search runs it a dozen
# times). Every target gets the same headers and definitions, without the GUI switch, so code that
# uses only the base classes compiles the same whichever target it links:
#   tav_wx_base          the string, file and configuration classes;
#   tav_wx_core          windows (core and base);
#   tav_wx_xml           windows and the XML classes;
#   tav_wx_core_headers  the headers and flags alone, for code that uses only inline classes.
function(tav_find_wx)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS xml core base)
  set(libs_xml ${wxWidgets_LIBRARIES})
  set(libs_core ${libs_xml})
  list(FILTER libs_core EXCLUDE REGEX "wx_baseu?_xml")
  set(libs_base ${libs_core})
  list(FILTER libs_base EXCLUDE REGEX "wx_gtk[0-9]u?_core")
  set(defs ${wxWidgets_DEFINITIONS})
  list(FILTER defs EXCLUDE REGEX "wxUSE_GUI")
  foreach(kind base core xml core_headers)
    add_library(tav_wx_${kind} INTERFACE IMPORTED GLOBAL)
    target_include_directories(tav_wx_${kind} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(tav_wx_${kind} INTERFACE ${defs})
    target_compile_options(tav_wx_${kind} INTERFACE ${wxWidgets_CXX_FLAGS})
    if(NOT kind STREQUAL "core_headers")
      target_link_libraries(tav_wx_${kind} INTERFACE ${libs_${kind}})
    endif()
  endforeach()
endfunction()
tav_find_wx()

# tav_optimise(target ...)
# Kernels, blurs and filters build with -O3 where vectorisation pays, in the optimised build types
# only: a Debug or sanitizer build keeps its own level.
function(tav_optimise)
  foreach(t IN LISTS ARGN)
    target_compile_options(${t} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O3>)
  endforeach()
endfunction()

# tav_display_test(test ...)
# Tests that show windows share one X server under scripts/test, and simulated pointer and key input
# goes to whatever window is under the pointer or has the focus, so such tests never run side by side.
function(tav_display_test)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK tav_x_display)
endfunction()

# tav_headless_test(test ...)
# Every other test runs without the suite's display: a window it (or a tavhost it starts) would show
# there could take the pointer or the focus from a test that holds the display. tavhost starts a
# private server when DISPLAY is unset. tests/display_isolation checks that no test is left out.
function(tav_headless_test)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:")
endfunction()

# tav_add_own_display_test(NAME name [TARGET program] [ARGS ...] [LABELS ...] [ENV K=V ...])
# Registers a test program (with its own main) that drives the pointer or keyboard, so it needs a
# display to itself. Where Xvfb exists it gets an X server of its own (scripts/on-own-display) and
# never sees the suite's display (DISPLAY and WAYLAND_DISPLAY unset), so it runs beside the other
# tests; else it runs on the session's display and holds it like any test that shows windows there.
# TARGET defaults to NAME; LABELS to gui; the suites' usual environment comes first.
# ENV TAV_WINDOW_MANAGER=openbox runs the own server under that window manager, as a person's
# desktop does (placement, frames, stacking); without Xvfb the session's display is taken as it is.
find_program(TAV_XVFB Xvfb)
set(TAV_ON_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/scripts/on-own-display)
function(tav_add_own_display_test)
  cmake_parse_arguments(T "" "NAME;TARGET" "ARGS;LABELS;ENV" ${ARGN})
  if(NOT T_TARGET)
    set(T_TARGET ${T_NAME})
  endif()
  if(NOT T_LABELS)
    set(T_LABELS gui)
  endif()
  if(TAV_XVFB)
    add_test(NAME ${T_NAME} COMMAND ${TAV_ON_OWN_DISPLAY} $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_TARGET} ${T_ARGS})
  endif()
  set(env "LC_ALL=C" "TAV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "TAV_BINARY_DIR=${PROJECT_BINARY_DIR}"
          "TAV_PLUGINS_DIR=${TAV_PLUGINS_DIR}" ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}")
  if(TAV_XVFB)
    tav_headless_test(${T_NAME})
  else()
    tav_display_test(${T_NAME})
  endif()
endfunction()

# tav_add_gtest(NAME name SOURCES ... [LIBS ...] [LABELS unit|gui|e2e ...] [IMPL_LEVELS] [ENV K=V ...])
# One test binary, registered with CTest as one test. IMPL_LEVELS registers it twice more under
# KESTREL_IMPLSEL=ANSIC and =SSE, so every implementation level runs the same suite.
function(tav_add_gtest)
  cmake_parse_arguments(T "IMPL_LEVELS" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(env "LC_ALL=C" "TAV_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "TAV_BINARY_DIR=${PROJECT_BINARY_DIR}"
          "TAV_PLUGINS_DIR=${TAV_PLUGINS_DIR}" ${T_ENV})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}")
  if("gui" IN_LIST T_LABELS)
    tav_display_test(${T_NAME})
  else()
    tav_headless_test(${T_NAME})
  endif()
  if(T_IMPL_LEVELS)
    foreach(level ANSIC SSE)
      add_test(NAME ${T_NAME}.${level} COMMAND ${T_NAME})
      set_tests_properties(${T_NAME}.${level} PROPERTIES LABELS "${T_LABELS}"
                           ENVIRONMENT "${env};KESTREL_IMPLSEL=${level}")
      if("gui" IN_LIST T_LABELS)
        tav_display_test(${T_NAME}.${level})
      else()
        tav_headless_test(${T_NAME}.${level})
      endif()
    endforeach()
  endif()
endfunction()

# tav_add_plugin_bundle(TARGET target NAME bundleName IDENTIFIER id KIND filter|automation|installer-pane
#                       [SUBDIR dir] [EXTRA_PLIST_XML "<key>..</key>.."] [EXPORTS symbol ...] SOURCES ...)
# Builds a shared library laid out as build/plugins/[SUBDIR/]<NAME>.plugin/{Info.plist,<NAME>.so}.
# The library exports its entry "main" (and the EXPORTS named) and nothing else: several plug-ins
# share one host process, and none may bind another's symbols. It finds the platform runtime
# relative to itself (build/lib, or lib/tav/lib when installed), so a moved tree still loads, and
# `cmake --install` lays the bundle out under lib/tav/plugins/.
function(tav_add_plugin_bundle)
  cmake_parse_arguments(B "" "TARGET;NAME;IDENTIFIER;KIND;SUBDIR;BASE_DIR;EXTRA_PLIST_XML" "SOURCES;EXPORTS" ${ARGN})
  set(dir ${TAV_PLUGINS_DIR})
  if(B_BASE_DIR)
    set(dir ${B_BASE_DIR})
  endif()
  if(B_SUBDIR)
    set(dir ${dir}/${B_SUBDIR})
  endif()
  set(bundle ${dir}/${B_NAME}.plugin)
  add_library(${B_TARGET} SHARED ${B_SOURCES})
  set_target_properties(${B_TARGET} PROPERTIES
    PREFIX "" OUTPUT_NAME ${B_NAME} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # A bundle is never unmapped once loaded: its worker threads (tavThreads.h) live as long as
  # the process and run its code.
  target_link_options(${B_TARGET} PRIVATE -Wl,--no-undefined -Wl,-z,nodelete)
  # Only the entry leaves the bundle: a version script makes every other symbol local, those of
  # the static libraries and the C++ library's instances included.
  set(globals "main;")
  foreach(e IN LISTS B_EXPORTS)
    string(APPEND globals " ${e};")
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${B_TARGET}.exports)
  file(WRITE ${script} "{\n  global: ${globals}\n  local: *;\n};\n")
  target_link_options(${B_TARGET} PRIVATE -Wl,--version-script=${script} -Wl,--exclude-libs,ALL)
  set_property(TARGET ${B_TARGET} APPEND PROPERTY LINK_DEPENDS ${script})
  # The platform runtime beside the plug-ins' tree: <tree>/lib/libplrt.so from <tree>/plugins/[SUBDIR/]<NAME>.plugin/.
  if(B_SUBDIR)
    set(up "../../..")
  else()
    set(up "../..")
  endif()
  if(B_BASE_DIR)
    file(RELATIVE_PATH up ${bundle} ${CMAKE_BINARY_DIR})
  endif()
  set_target_properties(${B_TARGET} PROPERTIES
    BUILD_RPATH "$ORIGIN/${up}/lib" INSTALL_RPATH "$ORIGIN/${up}/lib" BUILD_RPATH_USE_ORIGIN ON)
  if(NOT B_BASE_DIR)
    set(dest lib/tav/plugins)
    if(B_SUBDIR)
      set(dest ${dest}/${B_SUBDIR})
    endif()
    install(TARGETS ${B_TARGET} LIBRARY DESTINATION ${dest}/${B_NAME}.plugin COMPONENT plugins)
    install(FILES ${bundle}/Info.plist DESTINATION ${dest}/${B_NAME}.plugin COMPONENT plugins)
  endif()
  set(TAV_BUNDLE_IDENTIFIER ${B_IDENTIFIER})
  set(TAV_BUNDLE_EXECUTABLE ${B_NAME}.so)
  set(TAV_BUNDLE_KIND ${B_KIND})
  set(TAV_BUNDLE_EXTRA ${B_EXTRA_PLIST_XML})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Info.plist.in ${bundle}/Info.plist @ONLY)
  set_property(TARGET ${B_TARGET} PROPERTY TAV_BUNDLE_DIR ${bundle})
endfunction()
