// A test on the layers and the tools, and on a benchmark, which it may not use.
#pragma once
#include "app/main_loop.h"
#include "bench/d3d9/scenes.h"
#include "tools/writer/writer.h"
