// The renderer core reaching up to the shell through a path relative to itself.
#pragma once
#include "../app/main_loop.h"
