// The text form of a production that data/ keeps and the pack build reads.
//
//   # comment
//   step 0.25                      progress step (default: 1 / the growing steps)
//   music FILE                     a music record holding an Ogg Vorbis file
//   placeholders N
//   list | main                    where the following effects go
//   let NAME VALUE...              names a value: ${NAME} gives it (later lets replace it)
//   name NAME [generator]          names the record begun last (after a shader's or a
//                                  material's "end"): ${NAME} gives the number a reference
//                                  to it takes, anywhere in the source, before or after;
//                                  "generator" gives a generated texture's 0-based number
//                                  (its bitmap and detail image) instead of its table entry
//   include FILE                   FILE's lines here (a path from the including file's folder)
//   tempo BPM BEATS_PER_BAR        the music's tempo, for times given in bars
//   effect TYPE START END [parent N] : FIELD | FIELD | ...
//                                  times in seconds, or barN / barN.B (bar N's beat B)
//   track DIMENSION AFTER_END OFFSET : TIME TYPE T C B VALUES... ; TIME ...
//   modulator MASK SEED PERSISTENCE FREQUENCY OCTAVES OFFSET
//   and the renderer's records (render_source.h): render_target, stored_texture,
//   vertex_shader, pixel_shader, material, surface
//   and the scenes' records (scene_source.h): scene, object, mesh, modifier, submesh
//   and texture generators (texgen_source.h): texgen, layer, op, group, shape, filter
//   environment : ENABLE | SAMPLES | RESOLUTION | RADIUS | CENTRE | INTENSITY | CONTRAST
//                 | GRID_X | GRID_Y | GRID_Z | GRID_CENTRE | GRID_HALF_SIZE | SKY
//                                  a scene's bake settings (scenes name them 0-based);
//                                  the sky a 1-based texture-table entry, 0 for white
//
// A field is its words separated by blanks: a number with a point or an exponent is a
// float, anything else an integer (0x for hex). Tracks and modulators belong to the
// effect above them. ${NAME} is replaced by a variable given to the parser, a let or a name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/packwriter/pack_writer.h"

namespace packwriter {

// The fields of a line's body: values separated by |, each its words.
std::vector<Value> parse_fields(const std::string& body);

// Throws std::runtime_error naming the line (and its file) on a malformed source. Includes
// are read from the folder of origin, the source's own path ("" for the working folder).
ProductionDesc parse_production(const std::string& source, const std::map<std::string, std::string>& variables,
                                const std::string& origin = "");

}  // namespace packwriter
