// The pack layer reaching up to a record type.
#pragma once
#include "math/vector3.h"
#include "services/memory_handler.h"
#include "scene/scene.h"
