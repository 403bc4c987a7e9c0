// The production source's names of the mesh primitives and modifiers, with the parameters
// each takes, in the order of its descriptor (each parameter is one field):
//
//   primitive          parameters
//   box 1              segments
//   sphere 2           segments
//   grid 3             segments
//   cylinder 4         segments | bottom radius | top radius | height
//   torus 6            ring segments | major segments | minor radius | major radius
//   tapered_box 7      segments | top scale x | top scale z
//   tube 8             profile points | rings | shape (0 round) | radius or half width |
//                      half height | path points (x y z x y z ...)
//   scene 11           scene (1-based): builds nothing
//   10, 12            (by number only) smooth or subdivide an empty mesh: nothing
//
//   modifier           parameters
//   smooth 1           iterations
//   subdivide 2        (3 does the same)
//   soft_transform 5   centre | radius | translation | rotation | scale
//   extrude_in_box 7   box centre | direction | segments | box half size | cap scale x |
//                      cap scale y | tilt x | tilt y
//   extrude_scattered 9  centre | reference point | radius | height | segments | every n-th
//   lattice 10         box centre | box rotation | box half size | 8 corners
//   smoothing_by_angle 11  angle
//   clear_smoothing 12
//   bend 13            point a | point b | angle | mode
//   displace 14        uv mode | u scale | v scale | amount | texture generator (0-based)
//   flip 15
#pragma once

#include <cstdint>
#include <string>

namespace packwriter {

// The kind a word names, by name or by number. A kind without an operator (or past the
// tables) throws std::runtime_error: the player would refuse the pack.
uint32_t primitive_kind(const std::string& word);
uint32_t modifier_kind(const std::string& word);

}  // namespace packwriter
