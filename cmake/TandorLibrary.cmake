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
    # Keeps the compiler's list of the headers it read, for tandor_check_layers().
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
                                             "${PROJECT_SOURCE_DIR}/cmake/keep-depfile;${CMAKE_CXX_COMPILER_LAUNCHER}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES TANDOR_FOLDER "${folder}")
  if(NOT folder MATCHES "^tests/")
    set_property(GLOBAL APPEND PROPERTY TANDOR_LIBRARIES ${name})
  endif()
endfunction()

# tandor_check_layers()
# Called once every library exists: after each library's files compile, a check reads the
# headers that the compiler read for them (the dependency files that cmake/keep-depfile keeps)
# and fails the build when one is a header of the system's folders from a folder that the
# library neither owns nor depends on, however the include spelled it ("..", <>, a macro).
# The check reruns whenever the library is archived again.
function(tandor_check_layers)
  get_property(libraries GLOBAL PROPERTY TANDOR_LIBRARIES)
  foreach(name ${libraries})
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(folder ${name} TANDOR_FOLDER)
    set(allowed "")
    set(pending ${name})
    set(seen "")
    while(pending)
      list(POP_FRONT pending target)
      if(target IN_LIST seen OR NOT TARGET ${target})
        continue()
      endif()
      list(APPEND seen ${target})
      get_target_property(dependency_folder ${target} TANDOR_FOLDER)
      if(dependency_folder)
        list(APPEND allowed ${dependency_folder})
      endif()
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endwhile()
    set(list_file ${PROJECT_BINARY_DIR}/layers/${name}.cmake)
    set(stamp ${PROJECT_BINARY_DIR}/layers/${name}.checked)
    file(WRITE ${list_file} "set(LIBRARY ${name})\n"
                            "set(DEPENDENCY_FOLDER \"${PROJECT_BINARY_DIR}/${folder}/CMakeFiles/${name}.dir\")\n"
                            "set(COMPILE_FOLDER \"${PROJECT_BINARY_DIR}\")\n"
                            "set(SOURCE_FOLDER \"${PROJECT_SOURCE_DIR}\")\n"
                            "set(ALLOWED_FOLDERS \"${allowed}\")\n")
    add_custom_command(OUTPUT ${stamp}
                       COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp}
                               -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
                       DEPENDS ${name} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
                       COMMENT "Checking the headers that ${name} read" VERBATIM)
    add_custom_target(${name}_layers ALL DEPENDS ${stamp})
  endforeach()
endfunction()

# tandor_batch_sources(TARGET)
# A library's or a test program's files are compiled a few at a time in one unit: the files of one
# folder include the same heavy headers (the web view, the protocol's JSON, the network's timers),
# whose parsing is most of a file's compile time. Names in a file's anonymous namespace must
# therefore not repeat in another file of the same folder.
function(tandor_batch_sources target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# tandor_compile_test_sources(TARGET)
# A test program's own files are compiled at -O1: they are mostly GoogleTest's and GoogleMock's
# templates and the cases' bodies, which -O2 takes about half as long again to compile, while the
# code under test keeps -O2 in its libraries. Line tables stay (-g1).
function(tandor_compile_test_sources target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# tandor_tests(NAME [DEPS target...])
# One test program of every .cpp file in the calling folder, registered test by test with CTest.
# The time-outs only catch a hang: every test program running at once on two cores makes a test
# several times slower than alone.
function(tandor_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  tandor_batch_sources(${name})
  tandor_compile_test_sources(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} peers test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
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
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
endfunction()
