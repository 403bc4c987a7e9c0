// Worker threads that share the rows of one texel loop. Only loops whose texels do not
// depend on each other are shared, so the image is the same for any number of threads.
#pragma once

#include <cstdint>
#include <functional>

// 1 keeps everything on the calling thread. The default is the machine's cores, up to 8.
void set_texgen_thread_count(uint32_t count);
uint32_t texgen_thread_count();

// Calls body(first, end, worker) over [0, rows) in chunks, on the workers and the calling
// thread; worker is a distinct index below texgen_thread_count() per concurrent call.
// Returns when every row is done. One caller at a time: the generator's own thread.
void parallel_rows(uint32_t rows, const std::function<void(uint32_t, uint32_t, uint32_t)>& body);
