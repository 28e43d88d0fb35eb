# cmake -DLIST=<library's list> -DSTAMP=<file> -P CheckLayers.cmake
# Fails when the compiler, compiling a file of the library or reading one of its headers alone, read a
# header of the system's folders from a folder that the library neither owns nor depends on, or
# any header of the test, bench and fuzz folders (see tandor_check_layers);
# touches STAMP when all pass. It reads the dependency files that cmake/keep-depfile kept: each
# lists every header a unit read, as the compiler found it, so the include's spelling (quotes
# or angle brackets, a path through "..", a macro) does not matter.
cmake_minimum_required(VERSION 3.25)
include(${LIST})
set(layered "^(platform|common|shell|session|browser|files|media|cloud|filemanager|app|tests|bench|fuzz)/")
set(dependency_files "")
set(failures "")
foreach(object ${OBJECTS})
  if(EXISTS ${object}.d.layers)
    list(APPEND dependency_files ${object}.d.layers)
  else()
    list(APPEND failures "${LIBRARY}: no list of the headers that ${object} read; remove it to compile it again")
  endif()
endforeach()
foreach(dependency_file ${dependency_files})
  file(READ ${dependency_file} text)
  # "unit.o: a.cpp b.h \" lines: every path after the colon; system headers (absolute paths
  # outside the project) are dropped first, as they are most of the list.
  string(REGEX REPLACE "^[^:]*:" "" text "${text}")
  string(REGEX REPLACE "\\\\\n" " " text "${text}")
  string(REGEX MATCHALL "[^ \t\n]+" paths "${text}")
  list(FILTER paths EXCLUDE REGEX "^/usr/")
  foreach(path ${paths})
    get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${COMPILE_FOLDER}")
    file(RELATIVE_PATH header "${SOURCE_FOLDER}" "${path}")
    if(NOT header MATCHES "${layered}")
      continue()
    endif()
    get_filename_component(folder "${header}" DIRECTORY)
    if(folder IN_LIST ALLOWED_FOLDERS)
      continue()
    endif()
    string(REGEX REPLACE "\\.d\\.layers$" "" unit "${dependency_file}")
    file(RELATIVE_PATH unit "${COMPILE_FOLDER}" "${unit}")
    string(REGEX REPLACE "^.*/headers-alone/(.*)\\.cpp\\.o$" "\\1 (alone)" unit "${unit}")
    list(APPEND failures "${LIBRARY}: ${unit} read ${header}, from a folder that ${LIBRARY} may not read")
  endforeach()
endforeach()
if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n" text)
  # One unwrapped line per read, as the build's log shows it.
  message(NOTICE "${text}")
  message(FATAL_ERROR "Declare the dependency in the library's CMakeLists.txt, or move the shared piece down.")
endif()
file(TOUCH ${STAMP})
