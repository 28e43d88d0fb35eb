# cmake -DPROGRAM=<file> -P CheckJpegLibrary.cmake
# Run after each program's link: a program that loads libturbojpeg must take the JPEG functions
# from it. Some libraries carry a copy of those functions of their own (LibVNCServer and
# LibVNCClient do), and whichever library the loader meets first gives every caller its copy; an
# older copy under the same names crashes the program's first JPEG write. A program that would
# meet such a copy first fails its link here, and is removed, instead of crashing when it runs.
execute_process(COMMAND nm -D --undefined-only ${PROGRAM} COMMAND grep " tj" OUTPUT_VARIABLE wanted ERROR_QUIET)
if(NOT wanted)
  return()
endif()
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE loaded ERROR_QUIET)
# The libraries in the order the loader searches them, up to libturbojpeg.
string(REGEX MATCHALL "=> [^ \n]+" found "${loaded}")
set(searched "")
set(jpeg "")
foreach(entry ${found})
  string(SUBSTRING "${entry}" 3 -1 library)
  if(library MATCHES "/libturbojpeg\\.so")
    set(jpeg ${library})
    break()
  endif()
  list(APPEND searched ${library})
endforeach()
if(searched)
  execute_process(COMMAND nm -D --defined-only -A ${searched} COMMAND grep " T tj"
                  OUTPUT_VARIABLE copies ERROR_QUIET)
endif()
if(copies OR NOT jpeg)
  string(REGEX MATCHALL "[^\n:]+:" holders "${copies}")
  list(REMOVE_DUPLICATES holders)
  list(TRANSFORM holders REPLACE ":$" "")
  if(NOT holders)
    set(holders "no library")
  endif()
  file(REMOVE ${PROGRAM})
  message(FATAL_ERROR "${PROGRAM} would take the JPEG functions from ${holders} instead of libturbojpeg: "
                      "link the library that carries a copy of them only into the programs that need it, "
                      "after libturbojpeg.")
endif()
