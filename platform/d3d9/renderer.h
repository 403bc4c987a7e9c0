// Records clears and set-up primitives into screen tiles and draws them with worker
// threads at a flush. Every tile is drawn by one thread in submission order, and nothing a
// tile computes depends on which thread draws it, so the output is the same for any number
// of threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d9/batch_arena.h"
#include "platform/d3d9/pipeline.h"

namespace platform::d3d9 {

class Lifetime;

// A vertex after projection: fixed-point screen position plus what is interpolated. The
// specialised drawers read the diffuse colour and stage 0's coordinates from copies kept
// here, so that a triangle's vertices lie in two or three cache lines instead of spread
// over the much larger clip vertices (tiles visit a draw's vertices out of order).
struct ScreenVertex {
  int32_t X, Y;  // 1/256 pixel
  float z;       // depth 0..1 before bias
  float iw;      // 1 / clip w
  const ClipVertex* v;
  float diffuse[4];  // v->diffuse
  float tex0[4];     // v->tex[0]
};

enum class PrimKind : uint8_t { Triangle, Line, Point, Clear };

struct Prim {
  uint32_t v[3];  // indices into the draw's vertices
  PrimKind kind;
  bool ccw;             // counter-clockwise on screen (two-sided stencil uses the CCW set)
  int16_t flat_vertex;  // flat shading: the vertex whose colours are used, else -1
};

struct ClearCommand {
  int x0, y0, x1, y1;
  DWORD flags;
  uint32_t color;
  uint32_t depth;
  uint8_t stencil;
};

// What one draw (or clear) recorded; its vertices and primitives live in its batch's arena
// when it has one.
struct DrawRecord {
  explicit DrawRecord(BatchArena* arena = nullptr)
      : clip(BatchAllocator<ClipVertex>(arena)), screen(BatchAllocator<ScreenVertex>(arena)),
        prims(BatchAllocator<Prim>(arena)) {}
  const DrawState* state = nullptr;
  BatchVector<ClipVertex> clip;  // vertex stage output and clipping results
  BatchVector<ScreenVertex> screen;
  BatchVector<Prim> prims;
  std::vector<ClearCommand> clears;
  void reset() {
    state = nullptr;
    clip.clear();
    screen.clear();
    prims.clear();
    clears.clear();
  }
  // Lets go of the storage, which the arena takes back with its batch.
  void release_storage() {
    clip = BatchVector<ClipVertex>(clip.get_allocator());
    screen = BatchVector<ScreenVertex>(screen.get_allocator());
    prims = BatchVector<Prim>(prims.get_allocator());
  }
};

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  unsigned threads() const { return threads_; }
  // Calls job(i) for every i in 0 .. count - 1, spread over the workers; returns when done.
  void run(unsigned count, std::function<void(unsigned)> job);
  // The same without waiting (with no worker threads it runs at once); wait() ends it,
  // taking part of the work on the calling thread.
  void start(unsigned count, std::function<void(unsigned)> job);
  void wait();
  // Ends the worker threads; later runs execute on the calling thread.
  void stop();

 private:
  void loop();
  unsigned threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<void(unsigned)> job_;
  unsigned count_ = 0;
  std::atomic<unsigned> next_{0};
  unsigned completed_ = 0;  // indices of the current run done
  unsigned active_ = 0;     // workers inside a run's loop
  uint64_t generation_ = 0;
  bool stop_ = false;
};

// The tile side for a target: the full size, halved (to at least 16 pixels) while the
// target has fewer than a few tiles per worker thread. Tiles stay multiples of the 4 x 2
// pixel blocks that the drawers walk.
int tile_size_for(uint32_t width, uint32_t height, unsigned threads);

class Renderer {
 public:
  explicit Renderer(unsigned threads);
  ~Renderer();

  // Binds the targets later commands draw into; a change draws what is queued first.
  void set_targets(Surface* color, Surface* depth);
  void clear(const ClearCommand& command);
  // A draw state owned by the recording batch, alive until the batch has been drawn. It
  // holds whatever an earlier batch left in it: the caller assigns it whole.
  DrawState& new_state();
  // Keeps a hold (taken by the caller) until the recording batch has been drawn.
  void hold(Lifetime* object);
  // Storage for a copy of texture content, alive as long as the recording batch.
  std::vector<uint32_t>& new_copy();
  // A draw with a state of the recording batch.
  DrawRecord& begin_draw(const DrawState* state);
  // Changes whenever recording moves to a new batch (states of older ones are gone).
  uint64_t batch_serial() const { return batch_serial_; }
  // Bins the draw's primitives (after the caller filled screen and prims).
  void end_draw(DrawRecord& record);
  // Draws everything queued and waits for it.
  void flush();
  unsigned threads() const { return pool_.threads(); }
  // Calls job(i) for every i in 0 .. count - 1 on the workers; nothing may be queued.
  void run_parallel(unsigned count, std::function<void(unsigned)> job) { pool_.run(count, std::move(job)); }

 private:
  struct BinEntry {
    uint32_t record;
    uint32_t prim;  // ~0u: the record's clears
  };
  // Commands recorded while the previous batch may still be drawing.
  struct Batch {
    BatchArena arena;  // first: what it holds goes back before it does
    std::vector<BatchVector<BinEntry>> bins;
    std::deque<DrawRecord> records;
    // Pools reused from batch to batch: states and texture copies, the first used_* in use.
    std::vector<std::unique_ptr<DrawState>> states;
    std::deque<std::vector<uint32_t>> copies;
    std::vector<Lifetime*> held;
    size_t used_records = 0, used_states = 0, used_copies = 0;
    size_t pool_mark = 0;  // pooled states and records kept at the next recycle
    size_t entries = 0;
    bool pending = false;
  };
  void draw_tile(Batch& batch, unsigned tile);
  // Makes a drawn (or never submitted) batch ready for recording again.
  static void recycle(Batch& batch);
  void bin(uint32_t record, uint32_t prim, int x0, int y0, int x1, int y1);
  DrawRecord& next_record();
  // Starts drawing the recording batch on the workers (after the one in flight) and
  // switches recording to the other batch.
  void submit();
  void finish_in_flight();

  WorkerPool pool_;
  Surface* color_ = nullptr;
  Surface* depth_ = nullptr;
  int tile_ = kTileSize;  // side of the tiles of the current targets
  int tiles_x_ = 0, tiles_y_ = 0;
  Batch batches_[2];
  int recording_ = 0;
  bool in_flight_ = false;  // batches_[recording_ ^ 1] is being drawn
  uint64_t batch_serial_ = 1;
};

}  // namespace platform::d3d9
