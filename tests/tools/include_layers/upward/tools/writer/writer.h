// A tool on the player's layers, and on a test's helper, which it may not use.
#pragma once
#include "pack/field_readers.h"
#include "render/camera.h"
#include "tests/support/png_file.h"
#include "tools/writer/format.h"
