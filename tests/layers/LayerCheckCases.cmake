# cmake -DTANDOR_LIBRARY=<cmake/TandorLibrary.cmake> -DCOMPILER=<c++> -DWORK=<folder> -P LayerCheckCases.cmake
# Writes a project of a lower library (platform/low), an upper one (browser/high) that depends
# on it, a test helper header (tests/support) and a program that links the upper library, then
# for each case changes one file and builds one target (the program, or headers_alone, which
# reads each header alone): the sound project must build, each fault must fail the build with
# the line that names it.
cmake_minimum_required(VERSION 3.25)

function(write_project folder)
  file(REMOVE_RECURSE ${folder})
  file(WRITE ${folder}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\n"
       "project(layers LANGUAGES CXX)\n"
       "include(${TANDOR_LIBRARY})\n"
       "add_subdirectory(platform/low)\n"
       "add_subdirectory(browser/high)\n"
       "tandor_check_layers()\n"
       "add_executable(program program/main.cpp)\n"
       "target_link_libraries(program PRIVATE browser_high)\n"
       "tandor_check_programs()\n")
  file(WRITE ${folder}/platform/low/CMakeLists.txt "tandor_library(platform_low)\n")
  file(WRITE ${folder}/platform/low/Low.h "#pragma once\nint low();\n")
  file(WRITE ${folder}/platform/low/Low.cpp "#include \"platform/low/Low.h\"\nint low() { return 1; }\n")
  file(WRITE ${folder}/browser/high/CMakeLists.txt "tandor_library(browser_high DEPS platform_low)\n")
  file(WRITE ${folder}/browser/high/High.h "#pragma once\nint high();\n")
  file(WRITE ${folder}/browser/high/High.cpp
       "#include \"browser/high/High.h\"\n#include \"platform/low/Low.h\"\nint high() { return low() + 1; }\n")
  file(WRITE ${folder}/tests/support/Helper.h "#pragma once\ninline int helper() { return 2; }\n")
  file(WRITE ${folder}/program/main.cpp "#include \"browser/high/High.h\"\nint main() { return high() == 2 ? 0 : 1; }\n")
endfunction()

# run_case(NAME TARGET EXPECTED FILE CONTENT): EXPECTED is "" for a build that passes, else a
# text that the failing build's output must hold.
function(run_case name target expected file content)
  set(folder ${WORK}/${name})
  write_project(${folder})
  if(file)
    file(WRITE ${folder}/${file} "${content}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${folder} -B ${folder}/build -G Ninja
                          -DCMAKE_CXX_COMPILER=${COMPILER}
                  RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "${name}: the project did not configure:\n${output}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder}/build --target ${target}
                  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "")
    if(NOT built EQUAL 0)
      message(FATAL_ERROR "${name}: the sound project failed to build:\n${output}")
    endif()
  elseif(built EQUAL 0)
    message(FATAL_ERROR "${name}: the build passed; it must fail with \"${expected}\"")
  else()
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the build failed without \"${expected}\":\n${output}")
    endif()
  endif()
  file(REMOVE_RECURSE ${folder})
  message(STATUS "${name}: as expected")
endfunction()

run_case(sound program "" "" "")
run_case(sound_headers headers_alone "" "" "")
# Only the upper library's file includes the lower header: it is charged to its own folder.
run_case(lower_header_reads_upper program
         "platform_low: platform/low/Up.h (alone) read browser/high/High.h"
         platform/low/Up.h "#pragma once\n#include \"browser/high/High.h\"\n")
run_case(lower_file_reads_upper_through_dots program
         "platform_low.dir/Unity/unity_0_cxx.cxx.o read browser/high/High.h"
         platform/low/Low.cpp "#include \"../../browser/high/High.h\"\nint low() { return 1; }\n")
run_case(product_reads_tests program
         "browser_high: browser/high/High.h (alone) read tests/support/Helper.h"
         browser/high/High.h "#pragma once\n#include \"tests/support/Helper.h\"\nint high();\n")
run_case(header_includes_a_missing_file headers_alone "platform/low/Gone.h"
         platform/low/Alone.h "#pragma once\n#include \"platform/low/Gone.h\"\n")

# A header removed after its check failed leaves its dependency file behind: the next build of
# the program must pass.
set(folder ${WORK}/removed_header)
write_project(${folder})
file(WRITE ${folder}/platform/low/Up.h "#pragma once\n#include \"browser/high/High.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${folder} -B ${folder}/build -G Ninja -DCMAKE_CXX_COMPILER=${COMPILER}
                OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder}/build --target program RESULT_VARIABLE built
                OUTPUT_QUIET ERROR_QUIET)
file(REMOVE ${folder}/platform/low/Up.h)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder}/build --target program RESULT_VARIABLE rebuilt
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(built EQUAL 0 OR NOT rebuilt EQUAL 0)
  message(FATAL_ERROR "removed_header: the build with the header must fail and the one without it pass:\n${output}")
endif()
file(REMOVE_RECURSE ${folder})
message(STATUS "removed_header: as expected")
