# Fails when a C++ source of the tree does not match .clang-format, naming
# each file that differs.
#   cmake -DROOT=<source tree> -DCLANG_FORMAT=<program> -P format_check.cmake
file(GLOB_RECURSE sources
     ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h
     ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h)
set(differ "")
foreach(source ${sources})
  execute_process(COMMAND ${CLANG_FORMAT} --style=file ${source}
                  WORKING_DIRECTORY ${ROOT} OUTPUT_VARIABLE formatted RESULT_VARIABLE rc)
  file(READ ${source} original)
  if(NOT rc EQUAL 0 OR NOT formatted STREQUAL original)
    file(RELATIVE_PATH name ${ROOT} ${source})
    list(APPEND differ ${name})
  endif()
endforeach()
if(differ)
  list(JOIN differ "\n  " text)
  message(FATAL_ERROR "not formatted as .clang-format says (run clang-format -i):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources match .clang-format")
