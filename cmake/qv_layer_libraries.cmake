# The build's side of the layering declared in cmake/qv_layers.cmake (or a declaration of
# the same form): one static library a layer, the link check of each, and the include
# check that runs before any of them compiles.

set(QV_LAYER_LINK_MAIN ${CMAKE_CURRENT_LIST_DIR}/layer_links_main.cpp)
set(QV_INCLUDE_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tools/include_layers/check_include_layers.cmake)

# qv_<layer>: a static library of `SOURCES`, linked to exactly the libraries of the layers
# in `DEPENDS`, compiled once the include check has passed.
#
# A static library leaves its calls unresolved until an executable links it, and the
# executable takes from an archive only the objects it needs, so a call into a layer not
# declared could link by luck of the order. qv_<layer>_links therefore links every object
# of the layer against its declared layers alone: a call into any other layer finds no
# definition there and fails to link.
function(qv_add_layer_library layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  add_library(qv_${layer} STATIC ${arg_SOURCES})
  foreach(dependency IN LISTS arg_DEPENDS)
    target_link_libraries(qv_${layer} PUBLIC qv_${dependency})
  endforeach()
  add_dependencies(qv_${layer} qv_include_layers)

  add_executable(qv_${layer}_links ${QV_LAYER_LINK_MAIN})
  target_link_libraries(qv_${layer}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,qv_${layer}>")
  set_target_properties(qv_${layer}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_links)
endfunction()

# A library for each of QV_LAYERS from the sources given (absolute paths), each source in
# the layer qv_part_of gives its path below the source tree.
function(qv_add_layer_libraries)
  foreach(layer IN LISTS QV_LAYERS)
    set(sources_${layer} "")
  endforeach()
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
    qv_part_of(${path} layer)
    if(NOT layer OR NOT DEFINED sources_${layer})
      message(FATAL_ERROR "${path} belongs to no layer")
    endif()
    list(APPEND sources_${layer} ${source})
  endforeach()
  foreach(layer IN LISTS QV_LAYERS)
    qv_add_layer_library(${layer} SOURCES ${sources_${layer}} DEPENDS ${QV_LAYER_DEPENDS_${layer}})
  endforeach()
endfunction()

# qv_include_layers: the build step that checks every include below `root` against the
# declaration in the file `layers`, again whenever one of the files it reads changes.
function(qv_add_include_check root layers)
  set(globs "")
  foreach(folder IN LISTS QV_LAYER_FOLDERS)
    list(APPEND globs ${root}/${folder}/*.h ${root}/${folder}/*.cpp ${root}/${folder}/*.c)
  endforeach()
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${globs})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/include_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS=${layers} -P ${QV_INCLUDE_CHECK_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${QV_INCLUDE_CHECK_SCRIPT} ${layers} ${checked}
    COMMENT "Checking that includes follow the layers")
  add_custom_target(qv_include_layers ALL DEPENDS ${stamp})
endfunction()
