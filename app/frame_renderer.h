// One frame: a fresh scene cleared to black, the project's timeline, presented.
#pragma once

#include "pack/project.h"

// The aspect ratio of every projection: 1.33 at the start of each frame.
extern float g_aspect_ratio;

void render_frame(Project* project, float time, float dt);
