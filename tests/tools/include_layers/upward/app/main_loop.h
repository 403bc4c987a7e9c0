// The shell, on top: it may include every layer.
#pragma once
#include "render/camera.h"
