#include "platform/d3d9/renderer.h"

#include <platform/process.h>

#include <algorithm>
#include <cfenv>
#include <set>

#include "platform/d3d9/raster.h"
#include "platform/d3d9/resources.h"

namespace platform::d3d9 {

// --- WorkerPool

namespace {
// Pools with threads, stopped by the process's exit hook when a device is never released.
std::mutex g_pools_mutex;
std::set<WorkerPool*> g_pools;

void stop_all_pools() {
  std::lock_guard<std::mutex> lock(g_pools_mutex);
  for (WorkerPool* pool : g_pools) pool->stop();
}
}  // namespace

WorkerPool::WorkerPool(unsigned threads) : threads_(std::max(1u, threads)) {
  // With one thread the caller draws everything itself.
  if (threads_ == 1) return;
  for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { loop(); });
  static std::once_flag hook;
  std::call_once(hook, [] { add_exit_hook(stop_all_pools); });
  std::lock_guard<std::mutex> lock(g_pools_mutex);
  g_pools.insert(this);
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(g_pools_mutex);
    g_pools.erase(this);
  }
  stop();
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  workers_.clear();
}

void WorkerPool::run(unsigned count, const std::function<void(unsigned)>& job) {
  if (count == 0) return;
  if (workers_.empty()) {
    for (unsigned i = 0; i < count; ++i) job(i);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &job;
  count_ = count;
  next_ = 0;
  busy_ = unsigned(workers_.size());
  ++generation_;
  wake_.notify_all();
  done_.wait(lock, [this] { return busy_ == 0; });
  job_ = nullptr;
}

void WorkerPool::loop() {
  std::fesetround(FE_TONEAREST);
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    const std::function<void(unsigned)>* job = job_;
    unsigned count = count_;
    lock.unlock();
    for (unsigned i; (i = next_.fetch_add(1)) < count;) (*job)(i);
    lock.lock();
    if (--busy_ == 0) done_.notify_one();
  }
}

// --- Renderer

Renderer::Renderer(unsigned threads) : pool_(threads) {}

void Renderer::set_targets(Surface* color, Surface* depth) {
  if (color == color_ && depth == depth_) return;
  flush();
  color_ = color;
  depth_ = depth;
  tiles_x_ = int((color->width + kTileSize - 1) / kTileSize);
  tiles_y_ = int((color->height + kTileSize - 1) / kTileSize);
  bins_.resize(size_t(tiles_x_) * tiles_y_);
}

void Renderer::bin(uint32_t record, uint32_t prim, int x0, int y0, int x1, int y1) {
  // Pixel rectangle [x0, x1) x [y0, y1), already inside the target.
  int tx0 = x0 / kTileSize, ty0 = y0 / kTileSize;
  int tx1 = (x1 - 1) / kTileSize, ty1 = (y1 - 1) / kTileSize;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) bins_[size_t(ty) * tiles_x_ + tx].push_back(BinEntry{record, prim});
}

void Renderer::clear(const ClearCommand& command) {
  if (used_records_ == records_.size()) records_.emplace_back();
  DrawRecord& r = records_[used_records_];
  r.reset();
  r.clears.push_back(command);
  bin(uint32_t(used_records_), ~0u, command.x0, command.y0, command.x1, command.y1);
  ++used_records_;
  pending_ = true;
}

DrawRecord& Renderer::begin_draw(std::unique_ptr<DrawState> state) {
  if (used_records_ == records_.size()) records_.emplace_back();
  DrawRecord& r = records_[used_records_];
  r.reset();
  r.state = state.get();
  states_.push_back(std::move(state));
  return r;
}

void Renderer::end_draw(DrawRecord& r) {
  uint32_t index = uint32_t(used_records_);
  ++used_records_;
  const DrawState& s = *r.state;
  for (uint32_t i = 0; i < r.prims.size(); ++i) {
    int box[4];
    if (!primitive_bounds(r, r.prims[i], s, box)) continue;
    bin(index, i, box[0], box[1], box[2], box[3]);
    pending_ = true;
  }
}

void Renderer::draw_tile(unsigned tile) {
  std::vector<BinEntry>& entries = bins_[tile];
  if (entries.empty()) return;
  TileRect rect;
  rect.x0 = int(tile % unsigned(tiles_x_)) * kTileSize;
  rect.y0 = int(tile / unsigned(tiles_x_)) * kTileSize;
  rect.x1 = std::min<int>(rect.x0 + kTileSize, int(color_->width));
  rect.y1 = std::min<int>(rect.y0 + kTileSize, int(color_->height));
  for (const BinEntry& e : entries) {
    const DrawRecord& r = records_[e.record];
    if (e.prim == ~0u) {
      for (const ClearCommand& c : r.clears) clear_tile(c, color_, depth_, rect);
    } else {
      draw_primitive(r, r.prims[e.prim], color_, depth_, rect);
    }
  }
  entries.clear();
}

void Renderer::flush() {
  if (!pending_) {
    used_records_ = 0;
    states_.clear();
    return;
  }
  pool_.run(unsigned(bins_.size()), [this](unsigned tile) { draw_tile(tile); });
  ++color_->content_version;
  if (depth_) ++depth_->content_version;
  used_records_ = 0;
  states_.clear();
  pending_ = false;
}

}  // namespace platform::d3d9
