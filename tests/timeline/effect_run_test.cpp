// The two passes of a list: who updates, renders and post-renders, in which order and at
// which local time.
#include <gtest/gtest.h>

#include "pack/ref.h"
#include "tests/timeline/timeline_test_support.h"
#include "timeline/state_effects.h"

using namespace timeline_test;
using Trace = std::vector<std::string>;

// Runs effect lists made of trace effects, each of which logs its name, the phase and its local
// time, and compares the log with the expected order. An update pass goes through the whole tree
// first; then each top-level effect renders with its children and post-renders before the next one
// starts. The log and the reference table are global, so the fixture empties the log before a test
// and resets the table after it. Only top-level effects are added to a list; children are attached
// to their parent when they are made.
class EffectRun : public ::testing::Test {
 protected:
  void SetUp() override { trace().clear(); }
  void TearDown() override { ref_table_reset(); }
  Timeline tl;
};

TEST_F(EffectRun, UpdatesAllThenRendersAndPostRendersEachTopLevelEffectInTurn) {
  EffectList* list = tl.list();
  TraceEffect* a = tl.trace_effect("A", 0, 10);
  tl.trace_effect("a", 0, 10, a);
  TraceEffect* b = tl.trace_effect("B", 0, 10);
  tl.trace_effect("b", 0, 10, b);
  Timeline::add(list, a);
  Timeline::add(list, b);
  // The logged times come from the second argument alone; the 0.5 appears nowhere in the trace.
  list->run(nullptr, 1.0f, 0.5f);
  const Trace expected = {"A.update@1", "a.update@1", "B.update@1", "b.update@1", "A.render@1", "a.render@1",
                          "A.post@1",   "a.post@1",   "B.render@1", "b.render@1", "B.post@1",   "b.post@1"};
  EXPECT_EQ(trace(), expected);
}

// A child post-renders from its parent's post-render, after all its siblings rendered.
TEST_F(EffectRun, NestedChildrenPostRenderAfterTheirSiblingsRendered) {
  // The tree is P with children C1 and C2, and G below C1. Both rendering phases walk it depth
  // first, but G post-renders only once C2 has rendered.
  EffectList* list = tl.list();
  TraceEffect* p = tl.trace_effect("P", 0, 10);
  TraceEffect* c1 = tl.trace_effect("C1", 0, 10, p);
  tl.trace_effect("G", 0, 10, c1);
  tl.trace_effect("C2", 0, 10, p);
  Timeline::add(list, p);
  list->run(nullptr, 2.0f, 0);
  const Trace expected = {"P.update@2", "C1.update@2", "G.update@2", "C2.update@2", "P.render@2", "C1.render@2",
                          "G.render@2", "C2.render@2", "P.post@2",   "C1.post@2",   "G.post@2",   "C2.post@2"};
  EXPECT_EQ(trace(), expected);
}

TEST_F(EffectRun, ActivityAndLocalTimeFollowTheParentsTime) {
  struct Case {
    const char* name;
    float start, end, time;
    bool runs;
    float local;
  };
  // An effect runs while start <= time < end, and its local time is time - start: 4.5 - 2 = 2.5,
  // and 0 - (-1.5) = 1.5. Equal start and end leave no time at which it runs.
  const Case cases[] = {
      {"at its start, local 0", 2, 5, 2, true, 0},
      {"inside", 2, 5, 4.5f, true, 2.5f},
      {"at its end", 2, 5, 5, false, 0},
      {"before its start", 2, 5, 1.999f, false, 0},
      {"start equal to end", 3, 3, 3, false, 0},
      {"negative start", -1.5f, 5, 0, true, 1.5f},
  };
  for (const Case& c : cases) {
    trace().clear();
    // Each case gets a timeline of its own, so effects of earlier cases cannot add to the trace.
    Timeline t;
    EffectList* list = t.list();
    Timeline::add(list, t.trace_effect("E", c.start, c.end));
    list->run(nullptr, c.time, 0);
    const Trace expected = c.runs ? Trace{at_time("E.update", c.local), at_time("E.render", c.local),
                                          at_time("E.post", c.local)}
                                  : Trace{};
    EXPECT_EQ(trace(), expected) << c.name;
  }
}

TEST_F(EffectRun, ChildrenRunAgainstTheirParentsLocalTime) {
  EffectList* list = tl.list();
  TraceEffect* p = tl.trace_effect("P", 10, 14);  // a duration of 4
  tl.trace_effect("late", 4, 9, p);               // starts at the parent's end: never runs
  tl.trace_effect("early", -2, 1, p);             // already 2 s in when the parent starts
  tl.trace_effect("mid", 1, 3, p);
  Timeline::add(list, p);

  // P is at local 0, and "early", which starts at -2 on that clock, is at 0 - (-2) = 2.
  list->run(nullptr, 10.0f, 0);
  EXPECT_EQ(trace(), (Trace{"P.update@0", "early.update@2", "P.render@0", "early.render@2", "P.post@0",
                            "early.post@2"}));
  trace().clear();
  // At local 3.5 "early" has ended at 1 and "mid" at 3, while "late" would need local 4, when P
  // itself has stopped.
  list->run(nullptr, 13.5f, 0);
  EXPECT_EQ(trace(), (Trace{"P.update@3.5", "P.render@3.5", "P.post@3.5"}));
  trace().clear();
  // Time steps back here from 13.5 to 11.5: what runs depends only on the time passed in, not on
  // the run before.
  list->run(nullptr, 11.5f, 0);
  EXPECT_EQ(trace(), (Trace{"P.update@1.5", "mid.update@0.5", "P.render@1.5", "mid.render@0.5", "P.post@1.5",
                            "mid.post@0.5"}));
  trace().clear();
  // "early" would span 8 to 11 on the list's clock, but a child is not reached while its parent is
  // inactive.
  list->run(nullptr, 9.0f, 0);
  EXPECT_TRUE(trace().empty());
}

TEST_F(EffectRun, AnEmptyListDoesNothing) {
  EffectList* list = tl.list();
  list->run(nullptr, 1.0f, 0);
  EXPECT_TRUE(trace().empty());
}

// The nested list runs whole, both passes, at the block's time inside the outer render;
// two instances of one list run it twice.
TEST_F(EffectRun, ListInstancesPlayTheirListAtTheBlocksTimeInsideTheirRender) {
  EffectList* inner = tl.list();
  Timeline::add(inner, tl.trace_effect("N", 0, 100));
  EffectList* outer = tl.list();
  auto instance = [&](const char* name, float list_time, EffectList* list) {
    ListInstanceEffect* li = tl.make<ListInstanceEffect>();
    // With this start, the outer time 2 is local time 1 for the instance and its child, while the
    // inner list gets list_time unchanged.
    li->start = 1;
    li->end = 10;
    li->param_bytes = sizeof(ListInstanceParams);
    const ListInstanceParams p{list_time, Ref<EffectList>(list)};
    std::memcpy(li->base_params, &p, sizeof p);
    // The child shows where the instance's own children come: after the nested list has finished
    // its post-renders.
    tl.trace_effect(name, 0, 10, li);
    Timeline::add(outer, li);
  };
  instance("x", 7.0f, inner);
  instance("y", 42.0f, inner);
  // Without a list the instance still renders and post-renders its children.
  instance("z", 3.0f, nullptr);
  Timeline::add(outer, tl.trace_effect("T", 0, 10));
  outer->run(nullptr, 2.0f, 0);
  // N updates only after T has, because the inner list's update pass belongs to the instance's
  // render and not to the outer update pass.
  const Trace expected = {
      "x.update@1", "y.update@1", "z.update@1", "T.update@2",                              // update pass
      "N.update@7", "N.render@7", "N.post@7",   "x.render@1", "x.post@1",                  // first instance
      "N.update@42", "N.render@42", "N.post@42", "y.render@1", "y.post@1",                // second instance
      "z.render@1", "z.post@1",                                                           // no list
      "T.render@2", "T.post@2"};
  EXPECT_EQ(trace(), expected);
}
