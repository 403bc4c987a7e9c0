# Builds a project of two layers, high on top of low, with the player's own layer
# libraries and include check (cmake/qv_layer_libraries.cmake), and fails unless the
# build goes as CASE says:
#   upward_include  low includes a header of high: the include check fails the build;
#   upward_call     low calls high through a declaration of its own, which no include
#                   check can see: low's link check fails the build;
#   downward        high includes and calls low: the build succeeds.
# Run as: cmake -DCASE=<case> -DSOURCE_DIR=<player's source tree> -DWORK=<empty folder>
#   -DGENERATOR=<generator> -DCXX=<compiler> -P layered_build.cmake
set(src ${WORK}/src)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${src}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(layered CXX)
include(${src}/layers.cmake)
include(${SOURCE_DIR}/cmake/qv_layer_libraries.cmake)
qv_add_include_check(${src} ${src}/layers.cmake)
qv_add_layer_libraries(${src}/low/low.cpp ${src}/high/high.cpp)
target_include_directories(qv_low PUBLIC ${src})
")
file(WRITE ${src}/layers.cmake [=[
set(QV_LAYERS high low)
set(QV_LAYER_DEPENDS_high low)
set(QV_LAYER_DEPENDS_low "")
set(QV_LAYER_FOLDERS high low)
function(qv_part_of path out)
  set(part "")
  if(path MATCHES "^(high|low)/")
    set(part ${CMAKE_MATCH_1})
  endif()
  set(${out} ${part} PARENT_SCOPE)
endfunction()
]=])
file(WRITE ${src}/low/low.h "#pragma once\nint low_work();\n")
file(WRITE ${src}/high/high.h "#pragma once\nint high_work();\n")
file(WRITE ${src}/high/high.cpp "#include \"high/high.h\"\n#include \"low/low.h\"\nint high_work() { return low_work() + 1; }\n")
if(CASE STREQUAL "upward_include")
  file(WRITE ${src}/low/low.cpp "#include \"low/low.h\"\n#include \"high/high.h\"\nint low_work() { return 1; }\n")
  set(expected_failure "upward include: low/low.cpp -> high/high.h")
elseif(CASE STREQUAL "upward_call")
  file(WRITE ${src}/low/low.cpp "#include \"low/low.h\"\nint high_work();\nint low_work() { return high_work() > 0; }\n")
  set(expected_failure "qv_low_links.*undefined (reference to|symbol)[^\n]*high_work")
elseif(CASE STREQUAL "downward")
  file(WRITE ${src}/low/low.cpp "#include \"low/low.h\"\nint low_work() { return 1; }\n")
else()
  message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the project did not configure:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(expected_failure)
  if(built EQUAL 0)
    message(FATAL_ERROR "the build succeeded")
  endif()
  if(NOT output MATCHES "${expected_failure}")
    message(FATAL_ERROR "the build failed, but not with '${expected_failure}'")
  endif()
elseif(NOT built EQUAL 0)
  message(FATAL_ERROR "the build failed")
endif()
