# Fails when a source of the player includes a header of a part it must not depend on.
# Run as: cmake -DROOT=<source tree> [-DKNOWN_UPWARD=<file>] -P check_include_layers.cmake
#
# Parts, from the top: the shell (entry point, loop, frame renderer, window handler);
# the project and its load order; the subsystems' records and loaders with the music
# record and the loading bar, where the mesh operators and the light baker sit above the
# scene's geometry they work on; the renderer core; the pack's streams and field readers;
# the shared services and maths; the platform stand-in. Each part lists every part it
# may include; anything else is an upward (or sideways) include and fails.

set(allowed_shell project timeline scene texgen modeling lightbake music_and_loading_bar
    render pack services math platform)
set(allowed_project timeline scene texgen modeling lightbake music_and_loading_bar
    render pack services math platform)
set(allowed_timeline scene render pack services math platform)
set(allowed_scene modeling lightbake geometry texgen render pack services math platform)
set(allowed_lightbake modeling geometry render pack services math platform)
set(allowed_modeling geometry texgen render pack services math platform)
set(allowed_geometry render pack services math platform)
set(allowed_texgen render pack services math platform)
set(allowed_music_and_loading_bar render pack services math platform)
set(allowed_render pack services math platform)
set(allowed_pack services math platform)
set(allowed_services math platform)
set(allowed_math platform)
set(allowed_platform "")

# The part a path below ROOT belongs to; empty for files outside the player.
function(part_of path out)
  set(part "")
  if(path MATCHES "^app/(loading_bar|music)\\.")
    set(part music_and_loading_bar)
  elseif(path MATCHES "^app/")
    set(part shell)
  elseif(path MATCHES "^pack/(project|active_project_tables|reference_readers)\\.")
    set(part project)
  elseif(path MATCHES "^scene/(geometry|geometry_bounds|geometry_buffers|geometry_face|geometry_topology|geometry_vertex|submesh|vertex_adjacency|face_light|texture_mapping|distance_falloff|scratch)\\.")
    set(part geometry)
  elseif(path MATCHES "^(pack|render|timeline|scene|texgen|modeling|lightbake|services|math|platform)/")
    set(part ${CMAKE_MATCH_1})
  endif()
  set(${out} ${part} PARENT_SCOPE)
endfunction()

if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

# "file -> header" lines still to be removed; comment lines start with #.
set(known "")
if(KNOWN_UPWARD)
  file(STRINGS ${KNOWN_UPWARD} known REGEX "^[^#].* -> ")
endif()

set(found "")
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/app/* ${ROOT}/pack/* ${ROOT}/render/* ${ROOT}/timeline/* ${ROOT}/scene/*
  ${ROOT}/texgen/* ${ROOT}/modeling/* ${ROOT}/lightbake/* ${ROOT}/services/* ${ROOT}/math/*
  ${ROOT}/platform/*)
list(FILTER sources INCLUDE REGEX "\\.(h|cpp|c)$")
foreach(source IN LISTS sources)
  part_of(${source} from)
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    part_of(${header} to)
    if(NOT to OR to STREQUAL from)
      continue()
    endif()
    list(FIND allowed_${from} ${to} at)
    if(at EQUAL -1)
      list(APPEND found "${source} -> ${header}")
    endif()
  endforeach()
endforeach()

set(failed FALSE)
foreach(edge IN LISTS found)
  list(FIND known "${edge}" at)
  if(at EQUAL -1)
    message("upward include: ${edge}")
    set(failed TRUE)
  endif()
endforeach()
foreach(edge IN LISTS known)
  list(FIND found "${edge}" at)
  if(at EQUAL -1)
    message("${KNOWN_UPWARD} lists an include that is gone, remove the line: ${edge}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "includes break the layering (see tools/include_layers/check_include_layers.cmake)")
endif()
