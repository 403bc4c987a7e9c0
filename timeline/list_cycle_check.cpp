/*
 * Builds a graph of which list plays which from the loaded effects, then walks it depth-first and
 * ends the load at the first list found again on its own path.
 */
#include "timeline/list_cycle_check.h"

#include <cstring>
#include <vector>

#include "pack/pack_error.h"
#include "timeline/effect.h"
#include "timeline/effect_list.h"
#include "timeline/state_effects.h"

namespace {

// Must equal the code of ListInstanceEffect in the factory's table, or no edge would be found.
constexpr uint32_t LIST_INSTANCE_TYPE = 2;

// The lists that the effects of list i play, each as its index.
std::vector<std::vector<uint32_t>> played_lists(const EffectList* lists, uint32_t count) {
  std::vector<std::vector<uint32_t>> edges(count);
  std::vector<const Effect*> pending;
  for (uint32_t i = 0; i < count; ++i) {
    const EffectList& list = lists[i];
    pending.assign(list.items, list.items + list.count);
    while (!pending.empty()) {
      const Effect* e = pending.back();
      pending.pop_back();
      // Children can play lists too, at any depth, so they join the stack whatever the type of
      // their parent.
      pending.insert(pending.end(), e->children, e->children + e->child_count);
      if (e->type != LIST_INSTANCE_TYPE) continue;
      // The loaded block is enough: floats_cover keeps tracks and modulators off the list
      // reference, so it stays the same during play.
      ListInstanceParams p;
      std::memcpy(&p, e->base_params, sizeof p);
      // The subtraction needs p.list to point into the lists array.
      if (p.list) edges[i].push_back(static_cast<uint32_t>(p.list.get() - lists));
    }
  }
  return edges;
}

}  // namespace

void reject_effect_list_cycles(const EffectList* lists, uint32_t count) {
  const std::vector<std::vector<uint32_t>> edges = played_lists(lists, count);
  // Depth-first over the lists without recursion: 0 unvisited, 1 on the path, 2 done.
  std::vector<uint8_t> state(edges.size(), 0);
  struct Step {
    uint32_t list;
    size_t next_edge;
  };
  std::vector<Step> path;
  for (uint32_t root = 0; root < edges.size(); ++root) {
    if (state[root]) continue;
    path.push_back({root, 0});
    state[root] = 1;
    while (!path.empty()) {
      Step& step = path.back();
      if (step.next_edge == edges[step.list].size()) {
        state[step.list] = 2;
        path.pop_back();
        continue;
      }
      // Advanced before the push below, which may move the vector's storage and leave step
      // dangling.
      const uint32_t to = edges[step.list][step.next_edge++];
      // Only a list still on the path closes a cycle. If list 0 plays 1 and 2, and 1 also plays 2,
      // then 2 is already done when met again and passes.
      if (state[to] == 1) pack_fail(270, "effect list %u plays itself through list-instance effects", to + 1);
      if (state[to] == 0) {
        state[to] = 1;
        path.push_back({to, 0});
      }
    }
  }
}
