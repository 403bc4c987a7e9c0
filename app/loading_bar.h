// The loading bar: one presented frame showing progress p (0 to 1) per call.
#pragma once

void show_load_progress(float p);
