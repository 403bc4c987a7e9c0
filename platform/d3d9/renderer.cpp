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

void WorkerPool::run(unsigned count, std::function<void(unsigned)> job) {
  start(count, std::move(job));
  wait();
}

void WorkerPool::start(unsigned count, std::function<void(unsigned)> job) {
  if (count == 0) return;
  if (workers_.empty()) {
    for (unsigned i = 0; i < count; ++i) job(i);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Workers still leaving the previous run read its counter: let them out first.
  done_.wait(lock, [this] { return active_ == 0; });
  job_ = std::move(job);
  count_ = count;
  next_ = 0;
  completed_ = 0;
  ++generation_;
  wake_.notify_all();
}

void WorkerPool::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!job_) return;
  lock.unlock();
  // The waiting thread takes indices too until none are left.
  unsigned mine = 0;
  for (unsigned i; (i = next_.fetch_add(1)) < count_; ++mine) job_(i);
  lock.lock();
  completed_ += mine;
  // Done when every index has run: a worker that wakes late finds nothing left and keeps
  // no one waiting (on a loaded machine it may not be scheduled for a while).
  done_.wait(lock, [this] { return completed_ == count_; });
  job_ = nullptr;
}

void WorkerPool::loop() {
  std::fesetround(FE_TONEAREST);
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    // A run started before the stop is still done: its caller waits for it.
    if (generation_ == seen) return;
    seen = generation_;
    const std::function<void(unsigned)>* job = &job_;
    unsigned count = count_;
    ++active_;
    lock.unlock();
    unsigned mine = 0;
    for (unsigned i; (i = next_.fetch_add(1)) < count; ++mine) (*job)(i);
    lock.lock();
    --active_;
    completed_ += mine;
    if (active_ == 0 || (mine && completed_ == count_)) done_.notify_all();
  }
}

// --- Renderer

namespace {
// Bin entries after which a batch is handed to the workers while recording goes on: many
// per tile, so that a tile's pixels stay in one worker's cache for many primitives and
// the workers seldom wait at the end of a batch.
constexpr size_t kSubmitEntriesPerTile = 32, kMinSubmitEntries = 2048;
// Pooled states and records a batch keeps for the next one.
constexpr size_t kKeptStates = 1024;
// A small target is split into smaller tiles, down to this side, until every worker has
// several tiles to take: with the full-size tiles a 256 x 256 target would keep only 16.
constexpr int kMinTileSize = 16;
constexpr unsigned kTilesPerThread = 4;
}  // namespace

int tile_size_for(uint32_t width, uint32_t height, unsigned threads) {
  // One thread draws every tile anyway: the largest tiles cost the least per primitive.
  if (threads <= 1) return kTileSize;
  int side = kTileSize;
  while (side > kMinTileSize && uint64_t((width + side - 1) / side) * ((height + side - 1) / side) <
                                    uint64_t{kTilesPerThread} * threads)
    side /= 2;
  return side;
}

Renderer::Renderer(unsigned threads) : pool_(threads) {}

Renderer::~Renderer() { flush(); }

void Renderer::set_targets(Surface* color, Surface* depth) {
  if (color == color_ && depth == depth_) return;
  flush();
  color_ = color;
  depth_ = depth;
  tile_ = tile_size_for(color->width, color->height, pool_.threads());
  tiles_x_ = int((color->width + tile_ - 1) / tile_);
  tiles_y_ = int((color->height + tile_ - 1) / tile_);
  for (Batch& b : batches_) {
    b.bins.resize(size_t(tiles_x_) * tiles_y_, BatchVector<BinEntry>(BatchAllocator<BinEntry>(&b.arena)));
  }
}

inline void Renderer::bin(uint32_t record, uint32_t prim, int x0, int y0, int x1, int y1) {
  // Pixel rectangle [x0, x1) x [y0, y1), already inside the target (so not negative).
  Batch& b = batches_[recording_];
  unsigned side = unsigned(tile_);
  unsigned tx0 = unsigned(x0) / side, ty0 = unsigned(y0) / side;
  unsigned tx1 = unsigned(x1 - 1) / side, ty1 = unsigned(y1 - 1) / side;
  for (unsigned ty = ty0; ty <= ty1; ++ty) {
    BatchVector<BinEntry>* row = &b.bins[size_t(ty) * unsigned(tiles_x_)];
    for (unsigned tx = tx0; tx <= tx1; ++tx) row[tx].push_back(BinEntry{record, prim});
  }
  b.entries += size_t(tx1 - tx0 + 1) * size_t(ty1 - ty0 + 1);
  b.pending = true;
}

DrawRecord& Renderer::next_record() {
  Batch& b = batches_[recording_];
  if (b.used_records == b.records.size()) b.records.emplace_back(&b.arena);
  DrawRecord& r = b.records[b.used_records];
  r.reset();
  return r;
}

void Renderer::clear(const ClearCommand& command) {
  DrawRecord& r = next_record();
  r.clears.push_back(command);
  Batch& b = batches_[recording_];
  bin(uint32_t(b.used_records), ~0u, command.x0, command.y0, command.x1, command.y1);
  ++b.used_records;
}

DrawRecord& Renderer::begin_draw(const DrawState* state) {
  DrawRecord& r = next_record();
  r.state = state;
  return r;
}

DrawState& Renderer::new_state() {
  Batch& b = batches_[recording_];
  if (b.used_states == b.states.size()) b.states.push_back(std::make_unique<DrawState>());
  return *b.states[b.used_states++];
}

void Renderer::hold(Lifetime* object) { batches_[recording_].held.push_back(object); }

std::vector<uint32_t>& Renderer::new_copy() {
  Batch& b = batches_[recording_];
  if (b.used_copies == b.copies.size()) b.copies.emplace_back();
  return b.copies[b.used_copies++];
}

void Renderer::recycle(Batch& b) {
  // Taken out first: a release may end an object whose teardown reaches the renderer.
  std::vector<Lifetime*> held;
  held.swap(b.held);
  for (Lifetime* o : held) o->drop();
  held.clear();
  if (b.held.empty()) b.held.swap(held);  // keeps the storage
  // Texture copies are as large as a target: keep their memory for one batch only.
  for (size_t i = 0; i < b.used_copies; ++i) std::vector<uint32_t>().swap(b.copies[i]);
  b.used_copies = 0;
  // Vertices, primitives and bin entries go back to the arena whole.
  for (size_t i = 0; i < b.used_records && i < b.records.size(); ++i) b.records[i].release_storage();
  for (BatchVector<BinEntry>& entries : b.bins) entries = BatchVector<BinEntry>(entries.get_allocator());
  b.arena.rewind();
  // Trim the pools a long batch grew (one state per draw when every draw changes state), but
  // not below what recent batches used: frames that repeat their draws allocate nothing. The
  // mark decays with every batch that recorded something (a flush recycles an empty one), so
  // a burst of draws gives its memory back within some batches.
  size_t used = std::max(b.used_states, b.used_records);
  if (used > 0) {
    b.pool_mark = std::max({used, kKeptStates, b.pool_mark - b.pool_mark / 16});
    if (b.states.size() > b.pool_mark) b.states.resize(b.pool_mark);
    if (b.records.size() > b.pool_mark) b.records.resize(b.pool_mark);
  }
  b.used_states = 0;
  b.used_records = 0;
  b.entries = 0;
  b.pending = false;
}

void Renderer::end_draw(DrawRecord& r) {
  Batch& b = batches_[recording_];
  uint32_t index = uint32_t(b.used_records);
  ++b.used_records;
  const DrawState& s = *r.state;
  const bool multisampled = s.color && s.color->samples > 1 && s.multisample;
  for (uint32_t i = 0; i < r.prims.size(); ++i) {
    int box[4];
    if (!primitive_bounds(r, r.prims[i], s, multisampled, box)) continue;
    bin(index, i, box[0], box[1], box[2], box[3]);
  }
  if (pool_.threads() > 1 && b.entries >= std::max(kMinSubmitEntries, b.bins.size() * kSubmitEntriesPerTile)) submit();
}

void Renderer::draw_tile(Batch& batch, unsigned tile) {
  BatchVector<BinEntry>& entries = batch.bins[tile];
  if (entries.empty()) return;
  TileRect rect;
  rect.x0 = int(tile % unsigned(tiles_x_)) * tile_;
  rect.y0 = int(tile / unsigned(tiles_x_)) * tile_;
  rect.x1 = std::min<int>(rect.x0 + tile_, int(color_->width));
  rect.y1 = std::min<int>(rect.y0 + tile_, int(color_->height));
  for (const BinEntry& e : entries) {
    const DrawRecord& r = batch.records[e.record];
    if (e.prim == ~0u) {
      for (const ClearCommand& c : r.clears) clear_tile(c, color_, depth_, rect);
    } else {
      draw_primitive(r, r.prims[e.prim], color_, depth_, rect);
    }
  }
  entries.clear();
}

void Renderer::finish_in_flight() {
  if (!in_flight_) return;
  pool_.wait();
  recycle(batches_[recording_ ^ 1]);  // releases what the draws held
  in_flight_ = false;
}

void Renderer::submit() {
  Batch& b = batches_[recording_];
  if (!b.pending) return;
  // Batches are drawn one after the other, so every tile sees the commands in order.
  finish_in_flight();
  ++color_->content_version;
  if (depth_) ++depth_->content_version;
  pool_.start(unsigned(b.bins.size()), [this, &b](unsigned tile) { draw_tile(b, tile); });
  in_flight_ = true;
  recording_ ^= 1;
  ++batch_serial_;
}

void Renderer::flush() {
  Batch& b = batches_[recording_];
  if (b.pending) {
    submit();
  } else {
    recycle(b);
    ++batch_serial_;
  }
  finish_in_flight();
}

}  // namespace platform::d3d9
