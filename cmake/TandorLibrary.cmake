# The folder of this file, where the layer check's scripts are.
set(TANDOR_CMAKE_FOLDER ${CMAKE_CURRENT_LIST_DIR})

# tandor_library(NAME [DEPS target...] [ALONE file...])
# Makes one static library of every .cpp file in the calling folder (not its subfolders), compiled
# a few files at a time (tandor_batch_sources); ALONE names the files compiled on their own because
# a name private to them repeats one of a neighbouring file or a header.
# A folder without sources yet becomes an interface library, so that dependants link either way.
# Its files may include the headers of its own folder and of the libraries it declares in DEPS
# (directly or through them); tandor_check_layers() checks this on the headers its files read.
function(tandor_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    tandor_batch_sources(${name})
    if(ARG_ALONE)
      set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES TANDOR_FOLDER "${folder}")
  if(NOT folder MATCHES "^tests/")
    tandor_layered(${name})
  endif()
endfunction()

# tandor_layered(TARGET)
# Puts a library or program of the system's folders under the layer check: its files are compiled
# with their dependency files kept (cmake/keep-depfile), and each header of its folder is read
# alone, in a unit of one include line (TARGET_headers), so that a read is charged to the header's
# own folder, not to the files that include it. A unit is only preprocessed (-M: the dependency
# file and an empty object): that fails on an include that names no file and lists every header
# the header reads, at a fifth of a compile's time or less, where compiling each header alone
# read the standard library again some five hundred times, half of a fresh build. Compiling
# them is not cheaper with a precompiled header of the standard library: loading it takes as
# long as reading the headers. The compiler cache does not keep preprocessing, so the units
# run the compiler directly. The target headers_alone builds every such unit.
function(tandor_layered name)
  get_target_property(folder ${name} TANDOR_FOLDER)
  if(NOT folder)
    get_target_property(source_folder ${name} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source_folder})
    set_target_properties(${name} PROPERTIES TANDOR_FOLDER "${folder}")
  endif()
  set(launcher ${TANDOR_CMAKE_FOLDER}/keep-depfile ${CMAKE_CXX_COMPILER_LAUNCHER})
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  if(headers)
    set(units "")
    foreach(header ${headers})
      get_filename_component(header_name ${header} NAME)
      set(unit ${PROJECT_BINARY_DIR}/headers-alone/${folder}/${header_name}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${folder}/${header_name}\"\n")
      list(APPEND units ${unit})
    endforeach()
    set(units_target ${name}_headers)
    add_library(${units_target} OBJECT ${units})
    if(type STREQUAL "EXECUTABLE")
      # A program is no library to link: its headers see what its own files see.
      get_target_property(links ${name} LINK_LIBRARIES)
      target_link_libraries(${units_target} PRIVATE ${links})
      target_include_directories(${units_target} PRIVATE ${PROJECT_SOURCE_DIR})
    else()
      target_link_libraries(${units_target} PRIVATE ${name})
    endif()
    set_target_properties(${units_target} PROPERTIES UNITY_BUILD OFF
                          CXX_COMPILER_LAUNCHER ${TANDOR_CMAKE_FOLDER}/keep-depfile)
    target_compile_options(${units_target} PRIVATE -M)
    if(NOT TARGET headers_alone)
      add_custom_target(headers_alone)
    endif()
    add_dependencies(headers_alone ${units_target})
  endif()
  set_property(GLOBAL APPEND PROPERTY TANDOR_LAYERED ${name})
endfunction()

# tandor_linked_targets(OUT TARGET)
# TARGET and every project target it links, directly or through others (imported targets are
# not followed), in OUT.
function(tandor_linked_targets out target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending target)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" target "${target}")
    if(target IN_LIST seen OR NOT TARGET ${target})
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND seen ${target})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${target} ${property})
      if(links)
        list(APPEND pending ${links})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# tandor_check_layers()
# Called once every library exists: a check per library or program of tandor_layered() reads the
# headers that the compiler read for its files and for each of its headers read alone (the dependency
# files that cmake/keep-depfile keeps) and fails the build when one is a header of the system's
# folders from a folder that it neither owns nor depends on, however the include spelled it ("..",
# <>, a macro). The test, bench and fuzz folders are never allowed. The check reruns whenever one
# of its files compiles again.
function(tandor_check_layers)
  get_property(layered GLOBAL PROPERTY TANDOR_LAYERED)
  foreach(name ${layered})
    get_target_property(folder ${name} TANDOR_FOLDER)
    get_target_property(binary_folder ${name} BINARY_DIR)
    set(allowed "")
    tandor_linked_targets(linked ${name})
    foreach(target ${linked})
      get_target_property(dependency_folder ${target} TANDOR_FOLDER)
      if(dependency_folder)
        list(APPEND allowed ${dependency_folder})
      endif()
    endforeach()
    list(FILTER allowed EXCLUDE REGEX "^(tests|bench|fuzz)(/|$)")
    set(objects "")
    get_target_property(type ${name} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND objects $<TARGET_OBJECTS:${name}>)
    endif()
    if(TARGET ${name}_headers)
      list(APPEND objects $<TARGET_OBJECTS:${name}_headers>)
    endif()
    if(NOT objects)
      continue()
    endif()
    # The objects of the build as it is now: a dependency file left by a removed file is not read.
    set(list_file ${PROJECT_BINARY_DIR}/layers/${name}.cmake)
    set(stamp ${PROJECT_BINARY_DIR}/layers/${name}.checked)
    string(CONCAT list "set(LIBRARY ${name})\n"
                       "set(OBJECTS \"${objects}\")\n"
                       "set(COMPILE_FOLDER \"${PROJECT_BINARY_DIR}\")\n"
                       "set(SOURCE_FOLDER \"${PROJECT_SOURCE_DIR}\")\n"
                       "set(ALLOWED_FOLDERS \"${allowed}\")\n")
    file(GENERATE OUTPUT ${list_file} CONTENT "${list}")
    add_custom_command(OUTPUT ${stamp}
                       COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp}
                               -P ${TANDOR_CMAKE_FOLDER}/CheckLayers.cmake
                       DEPENDS ${objects} ${list_file} ${TANDOR_CMAKE_FOLDER}/CheckLayers.cmake
                       COMMENT "Checking the headers that ${name} read" VERBATIM)
    add_custom_target(${name}_layers ALL DEPENDS ${stamp})
    set_target_properties(${name} PROPERTIES TANDOR_LAYERS_STAMP ${stamp})
  endforeach()
endfunction()

# tandor_check_programs()
# Called once every program exists: each program's link waits for the layer checks of every
# library that it links, directly or through others (and of its own files, for a layered
# program), so that building any one program or test program runs them. The stamps are
# dependencies of the link, not of the program's compiles, which therefore start at once.
function(tandor_check_programs)
  set(programs "")
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        list(APPEND programs ${target})
      endif()
    endforeach()
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
  endwhile()
  foreach(program ${programs})
    set(stamps "")
    tandor_linked_targets(linked ${program})
    foreach(target ${linked})
      get_target_property(stamp ${target} TANDOR_LAYERS_STAMP)
      if(stamp)
        list(APPEND stamps ${stamp})
      endif()
    endforeach()
    if(stamps)
      set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${stamps})
    endif()
  endforeach()
endfunction()

# tandor_batch_sources(TARGET)
# A library's or a test program's files are compiled up to sixteen at a time in one unit: the
# files of one folder read the same standard and third-party headers and instantiate and optimise
# the same templates (strings, containers, JSON, callbacks), which is most of a unit's compile
# time and is done once per unit. Names in a file's anonymous namespace must therefore not repeat
# in another file of the same folder.
function(tandor_batch_sources target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
endfunction()

# tandor_compile_test_sources(TARGET)
# A test program's own files are compiled without optimisation (-O0): they are mostly GoogleTest's
# and GoogleMock's templates and the cases' bodies, which -O1 takes some 12% longer and -O2 about
# half as long again to compile, while the code under test keeps -O2 in its libraries and the
# test's own code does little work of its own. Line tables stay (-g1).
function(tandor_compile_test_sources target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The time-outs of a test entry: a case, and a suite or a whole program. They only catch a hang:
# every test program running at once on two cores makes a test several times slower than alone.
# Under a sanitizer the tests' own deadlines stretch (tests/support/Patience.h), and so do these.
if(TANDOR_SANITIZE OR TANDOR_TSAN)
  set(tandor_case_timeout 1200)
  set(tandor_program_timeout 2400)
else()
  set(tandor_case_timeout 600)
  set(tandor_program_timeout 1200)
endif()

# Cases that the ThreadSanitizer build leaves out. The framebuffer stream's cut-at-every-offset
# checks are single-threaded and take hours under the sanitizer. The media engine's check of the
# first pictures against the sound steps a test clock on while the engine's threads, slowed
# several times over by the sanitizer, lag behind it, and that lag shows as an offset of a tenth of
# a second or more. Both run in the ordinary build.
if(TANDOR_TSAN)
  set(tandor_cases_left_out "*CutAtEveryOffset*:*TheFirstPicturesKeepWithTheSoundWhicheverStartsFirst*")
endif()

# tandor_register_suites(PROGRAM [suite...])
# Registers a test program with CTest, one entry per test suite ("Suite.*", its cases in one run
# of the program), as listed by the program after each build; the named suites, whose cases take
# long, get an entry per case instead, so that their cases run side by side. A test program maps
# and relocates some 150 libraries as it starts, which costs more than most cases do: an entry per
# case made the suite's processor time half as much again.
function(tandor_register_suites program)
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${program}_entries.cmake)
  string(REPLACE ";" "," case_by_case "${ARGN}")
  add_custom_command(TARGET ${program} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${program}> -D OUTPUT=${entries}
                             -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
                             -D SUITE_TIMEOUT=${tandor_program_timeout} -D CASE_TIMEOUT=${tandor_case_timeout}
                             -D CASE_BY_CASE=${case_by_case} -D LEFT_OUT=${tandor_cases_left_out}
                             -P ${TANDOR_CMAKE_FOLDER}/ListTestEntries.cmake
                     BYPRODUCTS ${entries}
                     VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_include.cmake)
  file(WRITE ${include_file} "if(EXISTS [=[${entries}]=])\n  include([=[${entries}]=])\nelse()\n"
                             "  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# tandor_tests(NAME [DEPS target...] [CASE_BY_CASE suite...])
# One test program of every .cpp file in the calling folder, registered suite by suite with CTest
# (tandor_register_suites; CASE_BY_CASE names the suites registered case by case).
function(tandor_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;CASE_BY_CASE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  tandor_batch_sources(${name})
  tandor_compile_test_sources(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} peers test_support GTest::gtest GTest::gmock GTest::gtest_main)
  tandor_register_suites(${name} ${ARG_CASE_BY_CASE})
endfunction()

# tandor_test_program(NAME [DEPS target...])
# One test program of every .cpp file in the calling folder, registered with CTest as a single
# test: its cases share what is costly to start (a web engine process) within one run.
function(tandor_test_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  tandor_batch_sources(${name})
  tandor_compile_test_sources(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${tandor_program_timeout})
endfunction()
