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
