// One frame: a fresh scene cleared to black, the project's timeline, presented.
#pragma once

#include "pack/project.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/render_context.h"

// Installed anew by every frame before the timeline runs.
extern Camera g_default_camera;
extern Light g_default_light;

// Resets the context and fills in what every frame starts with: aspect 1.33, the default
// camera's view and projection, the default light as main light, an identity world.
void prepare_frame_context(RenderContext* ctx);

void render_frame(Project* project, float time, float dt);
