// A list-instance effect plays its list inside its own render: a list that reaches
// itself through such effects would recurse without end, so loading refuses it.
#pragma once

#include <cstdint>

struct EffectList;

// Ends the load (pack_fail) when an effect list plays itself, directly or through
// other lists. Runs once every list and the main timeline are loaded, since an effect
// may hang under a parent of an earlier list.
void reject_effect_list_cycles(const EffectList* lists, uint32_t count);
