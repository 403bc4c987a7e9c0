// Placeholder until the loading bar is drawn.
#include "app/loading_bar.h"

void show_load_progress(float) {}
