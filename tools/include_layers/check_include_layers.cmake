# Fails when a source or header includes one of a part it does not build on.
# Run as: cmake -DROOT=<source tree> [-DLAYERS=<declaration>] -P check_include_layers.cmake
#
# The declaration (cmake/qv_layers.cmake unless LAYERS names another) gives the folders
# to read, the part each path belongs to (qv_part_of) and the parts each may include
# (QV_LAYER_DEPENDS_<part>), and the paths to skip (QV_LAYER_UNCHECKED, a regular
# expression); any other include of another part points upward or sideways and fails.
# Quoted and angle-bracket includes both count; headers that belong to no part (the
# platform's <windows.h>, the standard library, a test's own helpers) are not checked.

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
if(NOT LAYERS)
  set(LAYERS ${CMAKE_CURRENT_LIST_DIR}/../../cmake/qv_layers.cmake)
endif()
include(${LAYERS})

set(globs "")
foreach(folder IN LISTS QV_LAYER_FOLDERS)
  list(APPEND globs ${ROOT}/${folder}/*)
endforeach()
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${globs})
list(FILTER sources INCLUDE REGEX "\\.(h|cpp|c)$")
if(QV_LAYER_UNCHECKED)
  list(FILTER sources EXCLUDE REGEX "${QV_LAYER_UNCHECKED}")
endif()

set(failed FALSE)
foreach(source IN LISTS sources)
  qv_part_of(${source} from)
  get_filename_component(folder ${source} DIRECTORY)
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "^[^\"<]*\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      # A quoted include looks beside the including file first.
      set(beside "${folder}/${header}")
      cmake_path(NORMAL_PATH beside)
      if(EXISTS ${ROOT}/${beside})
        set(header ${beside})
      endif()
    elseif(line MATCHES "^[^<]*<([^>]*)>")
      # The source tree is on the include path, so <scene/scene.h> reaches the scene too.
      set(header ${CMAKE_MATCH_1})
    else()
      continue()
    endif()
    qv_part_of(${header} to)
    if(NOT to OR to STREQUAL from)
      continue()
    endif()
    list(FIND QV_LAYER_DEPENDS_${from} ${to} at)
    if(at EQUAL -1)
      message("upward include: ${source} -> ${header}")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "includes break the layering (see ${LAYERS})")
endif()
