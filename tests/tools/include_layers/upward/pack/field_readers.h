// The pack layer reaching up to record types, in quotes and in angle brackets.
#pragma once
#include "math/vector3.h"
#include "services/memory_handler.h"
#include "scene/scene.h"
#include <timeline/effect.h>
#include <vector>
