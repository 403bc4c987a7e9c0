// A benchmark may use the layers, the tools and the tests.
#pragma once
#include "scene/scene.h"
#include "tests/sample/sample_test.h"
#include "tools/writer/writer.h"
