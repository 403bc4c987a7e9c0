// Effects built by hand that record their calls, and lists that hold them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "timeline/effect.h"
#include "timeline/effect_list.h"

namespace timeline_test {

inline std::vector<std::string>& trace() {
  static std::vector<std::string> calls;
  return calls;
}

inline std::string at_time(const std::string& what, float t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s@%g", what.c_str(), static_cast<double>(t));
  return buf;
}

// Records "name.update@t", "name.render@t" and "name.post@t", then does what the base does.
class TraceEffect : public Effect {
 public:
  explicit TraceEffect(std::string name, float from, float to) : name_(std::move(name)) {
    start = from;
    end = to;
  }
  void update(float t, float dt) override {
    trace().push_back(at_time(name_ + ".update", t));
    Effect::update(t, dt);
  }
  void render(RenderContext* ctx, float t, float dt) override {
    trace().push_back(at_time(name_ + ".render", t));
    Effect::render(ctx, t, dt);
  }
  void post_render(RenderContext* ctx, float t, float dt) override {
    trace().push_back(at_time(name_ + ".post", t));
    Effect::post_render(ctx, t, dt);
  }

 private:
  std::string name_;
};

inline void adopt(Effect* parent, Effect* child) { parent->children[parent->child_count++] = child; }

// Owns effects and lists made in a test.
class Timeline {
 public:
  template <typename T, typename... Args>
  T* make(Args&&... args) {
    auto e = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = e.get();
    effects_.push_back(std::move(e));
    return raw;
  }
  TraceEffect* trace_effect(const std::string& name, float from, float to, Effect* parent = nullptr) {
    TraceEffect* e = make<TraceEffect>(name, from, to);
    if (parent) adopt(parent, e);
    return e;
  }
  EffectList* list() {
    lists_.push_back(std::make_unique<EffectList>());
    lists_.back()->count = 0;
    return lists_.back().get();
  }
  static void add(EffectList* list, Effect* e) { list->items[list->count++] = e; }

 private:
  std::vector<std::unique_ptr<Effect>> effects_;
  std::vector<std::unique_ptr<EffectList>> lists_;
};

}  // namespace timeline_test

#include <functional>

namespace timeline_test {

// Runs a check of its own in render and in post-render (before its children's).
class ProbeEffect : public Effect {
 public:
  using Check = std::function<void(RenderContext*)>;
  ProbeEffect(Check on_render, Check on_post, float from = 0, float to = 1000)
      : on_render_(std::move(on_render)), on_post_(std::move(on_post)) {
    start = from;
    end = to;
  }
  void render(RenderContext* ctx, float t, float dt) override {
    if (on_render_) on_render_(ctx);
    Effect::render(ctx, t, dt);
  }
  void post_render(RenderContext* ctx, float t, float dt) override {
    if (on_post_) on_post_(ctx);
    Effect::post_render(ctx, t, dt);
  }

 private:
  Check on_render_, on_post_;
};

// An effect of class T over a block, as loading leaves it.
template <typename T, typename Block>
T* make_effect(Timeline& tl, const Block& block, float from = 0, float to = 1000, Effect* parent = nullptr) {
  T* e = tl.make<T>();
  e->start = from;
  e->end = to;
  e->param_bytes = sizeof(Block);
  std::memcpy(e->base_params, &block, sizeof block);
  std::memcpy(e->params, &block, sizeof block);
  if (parent) adopt(parent, e);
  return e;
}

}  // namespace timeline_test
