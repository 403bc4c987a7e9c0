// The production source's lines for texture generators:
//
//   texgen WIDTH HEIGHT OUTPUT [alpha LAYER] [detail LAYER]
//                                      a texture generator; layers (0-based) follow
//   layer grey | rgba                  its next layer; ops follow
//   op TYPE MODE TINT [: FIELD | ...]  the next op of the layer, or of the open group
//   group MODE TINT                    an op whose own ops follow, up to "end"
//   end
//   shape TYPE : FIELD | ...           the next shape of the shapes op above
//   filter TYPE [: FIELD | ...]        the next filter of the op (or group) above
//
// Types by name: ops glow, noise, shapes, dots, text, empty, gradient, two_colour, solid,
// cells, copy; shapes dot, rectangle, segment, ring, capsule; filters blur, displace,
// power, scale, bump, edge_band, threshold; modes replace, alpha, add, subtract. Fields as
// the type reads them: fractions of the image as bytes 0 to 255, layers 0-based, texts in
// double quotes; a shape gives only the fields it reads, and the counts of shapes and
// group ops are taken from the lines that follow.
#pragma once

#include <string>
#include <vector>

#include "tools/packwriter/pack_writer.h"

namespace packwriter {

class TexGenSource {
 public:
  // Takes a line of the forms above (throwing on a malformed one); false for another line.
  bool line(const std::vector<std::string>& tokens, const std::string& body, ProductionDesc& p);
  // Throws when a group is left open.
  void finish() const;

 private:
  // The op lists that ops go into: the layer's, then each open group's.
  std::vector<std::vector<TexGenOpDesc>*> lists_;
};

}  // namespace packwriter
