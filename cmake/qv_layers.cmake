# The player's layers and what each builds on: the one declaration that the build's
# libraries (one a layer, linked to exactly the layers it names) and the include check
# (tools/include_layers) both read.
#
# From the top: the shell (entry point, loop, frame renderer, window handler); the
# project and its load order, the one place that names every record kind; the
# subsystems' records and loaders with the music record and the loading bar, where the
# mesh operators and the light baker sit above the scene's geometry they work on; the
# renderer core; the pack's streams, field readers and references, which know no record
# type; the shared services (memory handler, device global) and maths; the platform
# stand-in.
set(QV_LAYERS shell project timeline scene lightbake modeling geometry texgen music_and_loading_bar
    render pack services math platform)

# The layers each one may include and call directly.
set(QV_LAYER_DEPENDS_shell project timeline scene lightbake modeling geometry texgen
    music_and_loading_bar render pack services math platform)
set(QV_LAYER_DEPENDS_project timeline scene lightbake modeling geometry texgen music_and_loading_bar
    render pack services math platform)
set(QV_LAYER_DEPENDS_timeline scene render pack services math platform)
set(QV_LAYER_DEPENDS_scene lightbake modeling geometry texgen render pack services math platform)
set(QV_LAYER_DEPENDS_lightbake modeling geometry render pack services math platform)
set(QV_LAYER_DEPENDS_modeling geometry texgen render pack services math platform)
set(QV_LAYER_DEPENDS_geometry render pack services math platform)
set(QV_LAYER_DEPENDS_texgen render pack services math platform)
set(QV_LAYER_DEPENDS_music_and_loading_bar render pack services math platform)
set(QV_LAYER_DEPENDS_render pack services math platform)
set(QV_LAYER_DEPENDS_pack services math platform)
set(QV_LAYER_DEPENDS_services math platform)
set(QV_LAYER_DEPENDS_math platform)
set(QV_LAYER_DEPENDS_platform "")

# Build-time tools, tests and benchmarks stand outside the player: they may include any
# layer, and no layer may include them.
set(QV_LAYER_DEPENDS_tools ${QV_LAYERS})
set(QV_LAYER_DEPENDS_tests tools ${QV_LAYERS})
set(QV_LAYER_DEPENDS_bench tests tools ${QV_LAYERS})

# The folders whose sources and headers the include check reads, and the paths it skips:
# the small tree that breaks the layers on purpose for the check's own test.
set(QV_LAYER_FOLDERS app services math pack render timeline scene texgen modeling lightbake platform
    tools tests bench)
set(QV_LAYER_UNCHECKED "^tests/tools/include_layers/upward/")

# The layer (or tools, tests, bench) a path below the source tree belongs to; empty for
# any other path.
function(qv_part_of path out)
  set(part "")
  if(path MATCHES "^app/(loading_bar|music)\\.")
    set(part music_and_loading_bar)
  elseif(path MATCHES "^app/")
    set(part shell)
  elseif(path MATCHES "^pack/(project|active_project_tables|reference_readers)\\.")
    set(part project)
  elseif(path MATCHES "^scene/(geometry|geometry_bounds|geometry_buffers|geometry_face|geometry_topology|geometry_vertex|submesh|vertex_adjacency|face_light|texture_mapping|distance_falloff|scratch)\\.")
    set(part geometry)
  elseif(path MATCHES "^(pack|render|timeline|scene|texgen|modeling|lightbake|services|math|platform|tools|tests|bench)/")
    set(part ${CMAKE_MATCH_1})
  endif()
  set(${out} ${part} PARENT_SCOPE)
endfunction()
