// The production source's lines for scenes, their objects and meshes:
//
//   scene ENVIRONMENT                      0-based; the objects and meshes below are its own
//   object : PARENT | REFERENCE | POSITION | SCALE | ROTATION [| POSITION | SCALE | ROTATION]
//                                          1-based object registry indices, 0 for none; a
//                                          rotation is a quaternion x y z w; the second
//                                          transform (unused by the player) defaults to zeros
//   mesh OWNER KIND : POSITION | SCALE | ROTATION [| PARAMETER ...]
//                                          Euler angles; then the primitive kind's parameters
//                                          (kinds by name or number: mesh_kind_names.h)
//   modifier KIND [: PARAMETER | ...]      the mesh above's next modifier
//   submesh : SELECTOR | UV_MODE | OFFSET_U OFFSET_V | SCALE_U SCALE_V | BOX_CENTRE | BOX_HALF_SIZE | SURFACE
//                                          the mesh above's next submesh; surface 1-based
#pragma once

#include <string>
#include <vector>

#include "tools/packwriter/pack_writer.h"

namespace packwriter {

class SceneSource {
 public:
  // Takes a line of the forms above (throwing on a malformed one); false for another line.
  bool line(const std::vector<std::string>& tokens, const std::string& body, ProductionDesc& p);
};

}  // namespace packwriter
