# cmake -D PROGRAM=... -D OUTPUT=... -D WORKING_DIRECTORY=... -D SUITE_TIMEOUT=... -D CASE_TIMEOUT=...
#       [-D CASE_BY_CASE=Suite,Suite...] [-D LEFT_OUT=pattern:pattern...] -P ListTestEntries.cmake
# Lists a GoogleTest program's suites and writes the CTest entries that run them to OUTPUT: one
# entry per suite ("Suite.*"), and one per case for the suites named in CASE_BY_CASE. Cases that
# match LEFT_OUT (GoogleTest's filter patterns) run in no entry.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${status}):\n${errors}")
endif()
string(REPLACE "," ";" case_by_case "${CASE_BY_CASE}")
set(left_out "")
if(LEFT_OUT)
  set(left_out "-${LEFT_OUT}")
endif()

# A listing line is "Suite." or "  Case", either followed by a comment ("  # GetParam() = ...")
# whose text may hold anything, so the comments go before the lines are split.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(entries "")
macro(add_entry name filter timeout)
  string(APPEND entries "add_test([=[${name}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${filter}${left_out}]=])\n"
                        "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY "
                        "[=[${WORKING_DIRECTORY}]=] TIMEOUT ${timeout})\n")
endmacro()
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST case_by_case)
      add_entry("${suite}.*" "${suite}.*" ${SUITE_TIMEOUT})
    endif()
  elseif(line MATCHES "^  ([^ ]+)$" AND suite IN_LIST case_by_case)
    add_entry("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" ${CASE_TIMEOUT})
  endif()
endforeach()
file(WRITE ${OUTPUT} "${entries}")
