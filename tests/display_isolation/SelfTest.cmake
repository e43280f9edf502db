# cmake -DCHECK=<CheckDisplayIsolation.cmake> -DWORK_DIR=<folder> -P SelfTest.cmake
# Runs the display isolation check over made-up test listings (as `ctest --show-only=json-v1`
# writes them): it must name exactly the tests called bad_*, and pass a listing of good ones.
cmake_minimum_required(VERSION 3.25)
set(own "/suite/scripts/on-own-display")
set(unset_both [["DISPLAY=unset:", "WAYLAND_DISPLAY=unset:"]])

# A test's listing entry: its command (a JSON list) and its properties, each a name and the JSON
# strings of its values.
function(entry out name command)
  set(props "")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args pname pvalue)
    if(props)
      string(APPEND props ", ")
    endif()
    string(APPEND props "{\"name\": \"${pname}\", \"value\": [${pvalue}]}")
  endwhile()
  set(${out} "{\"name\": \"${name}\", \"command\": ${command}, \"properties\": [${props}]}" PARENT_SCOPE)
endfunction()

set(program [["/suite/build/tests/some_test"]])
entry(ok_locked "ok_locked" "[${program}]" LABELS [["gui"]] RESOURCE_LOCK [["tav_x_display"]])
entry(ok_headless "ok_headless" "[${program}]" LABELS [["unit"]] ENVIRONMENT_MODIFICATION "${unset_both}")
entry(ok_more_changes "ok_more_changes" "[${program}]" LABELS [["e2e"]]
      ENVIRONMENT_MODIFICATION [["FOO=set:1", "WAYLAND_DISPLAY=unset:", "DISPLAY=set::0", "DISPLAY=unset:"]])
entry(ok_own_display "ok_own_display" "[\"${own}\", ${program}]" LABELS [["gui"]]
      ENVIRONMENT_MODIFICATION "${unset_both}")
entry(ok_no_labels "ok_no_labels" "[${program}]" ENVIRONMENT_MODIFICATION "${unset_both}")

entry(bad_nothing "bad_nothing" "[${program}]")
entry(bad_only_wayland "bad_only_wayland" "[${program}]" ENVIRONMENT_MODIFICATION [["WAYLAND_DISPLAY=unset:"]])
entry(bad_only_display "bad_only_display" "[${program}]" ENVIRONMENT_MODIFICATION [["DISPLAY=unset:"]])
entry(bad_other_variable "bad_other_variable" "[${program}]" ENVIRONMENT_MODIFICATION [["FOO=unset:"]])
entry(bad_set_again "bad_set_again" "[${program}]"
      ENVIRONMENT_MODIFICATION [["DISPLAY=unset:", "WAYLAND_DISPLAY=unset:", "DISPLAY=set::0"]])
entry(bad_reset "bad_reset" "[${program}]"
      ENVIRONMENT_MODIFICATION [["DISPLAY=unset:", "WAYLAND_DISPLAY=unset:", "WAYLAND_DISPLAY=reset:"]])
entry(bad_other_lock "bad_other_lock" "[${program}]" RESOURCE_LOCK [["tav_other"]])
entry(bad_gui_without_a_display "bad_gui_without_a_display" "[${program}]" LABELS [["gui"]]
      ENVIRONMENT_MODIFICATION "${unset_both}")
entry(bad_own_display_that_keeps_the_suites "bad_own_display_that_keeps_the_suites" "[\"${own}\", ${program}]"
      LABELS [["gui"]])
entry(bad_own_display_elsewhere "bad_own_display_elsewhere" "[\"/elsewhere/on-own-display\", ${program}]"
      LABELS [["gui"]] ENVIRONMENT_MODIFICATION "${unset_both}")

set(good ok_locked ok_headless ok_more_changes ok_own_display ok_no_labels)
set(bad bad_nothing bad_only_wayland bad_only_display bad_other_variable bad_set_again bad_reset bad_other_lock
        bad_gui_without_a_display bad_own_display_that_keeps_the_suites bad_own_display_elsewhere)

# Runs the check over the tests named; its exit status and output.
function(check out_rc out_text)
  set(tests "")
  foreach(t IN LISTS ARGN)
    if(tests)
      string(APPEND tests ",\n")
    endif()
    string(APPEND tests "${${t}}")
  endforeach()
  file(MAKE_DIRECTORY "${WORK_DIR}")
  file(WRITE "${WORK_DIR}/listing.json" "{\"kind\": \"ctestInfo\", \"tests\": [\n${tests}\n]}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DJSON=${WORK_DIR}/listing.json" "-DON_OWN_DISPLAY=${own}"
                          -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
check(rc text ${good} ${bad})
if(rc EQUAL 0)
  string(APPEND failures "the check passed a listing with bad tests:\n${text}\n")
endif()
# The names it gives, one per line after the message.
string(REGEX MATCHALL "\n  +(ok|bad)_[a-z_]+" named "${text}")
list(TRANSFORM named STRIP)
list(SORT named)
set(expected ${bad})
list(SORT expected)
if(NOT named STREQUAL expected)
  string(APPEND failures "the check named [${named}], not [${expected}]:\n${text}\n")
endif()
check(rc text ${good})
if(NOT rc EQUAL 0 OR NOT text MATCHES "5 tests: 1 hold the display, 1 run on a display of their own, 3 run without one")
  string(APPEND failures "the check of good tests alone ended ${rc}:\n${text}\n")
endif()

# The own-display script, started with a Wayland display and another X display set: the program it
# runs must see no Wayland display and DISPLAY naming the script's own local server, one that is up.
if(OWN_DISPLAY_SCRIPT AND XVFB)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env WAYLAND_DISPLAY=wayland-9 DISPLAY=elsewhere:7
                          "${OWN_DISPLAY_SCRIPT}" sh -c
                          [[printf '%s|%s|' "${WAYLAND_DISPLAY-unset}" "${DISPLAY-unset}"
                            test -S "/tmp/.X11-unix/X${DISPLAY#:}" && printf up]]
                  RESULT_VARIABLE rc OUTPUT_VARIABLE seen ERROR_VARIABLE said TIMEOUT 300)
  if(NOT rc EQUAL 0 OR NOT seen MATCHES "^unset\\|:[0-9]+\\|up$")
    string(APPEND failures "the own-display script's program saw WAYLAND_DISPLAY|DISPLAY|server "
                           "[${seen}] (exit ${rc}), not unset|:<its own server>|up:\n${said}\n")
  endif()
  # With a window manager asked for, the program starts once it manages the screen.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TAV_WINDOW_MANAGER=openbox
                          "${OWN_DISPLAY_SCRIPT}" sh -c
                          [[printf '%s|' "${TAV_WINDOW_MANAGER-unset}"
                            xprop -root _NET_SUPPORTING_WM_CHECK]]
                  RESULT_VARIABLE rc OUTPUT_VARIABLE seen ERROR_VARIABLE said TIMEOUT 300)
  if(NOT rc EQUAL 0 OR NOT seen MATCHES "^unset\\|_NET_SUPPORTING_WM_CHECK\\(WINDOW\\): window id")
    string(APPEND failures "the own-display script with TAV_WINDOW_MANAGER=openbox gave its program "
                           "[${seen}] (exit ${rc}), not a managed screen:\n${said}\n")
  endif()
elseif(OWN_DISPLAY_SCRIPT)
  message(STATUS "no Xvfb: the own-display script is not used here and not run")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the check names every bad test and passes the good ones; the own-display script isolates")
