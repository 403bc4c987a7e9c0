// The subsystems' views of the project tables, filled from the active project.
#pragma once

// Installs a fill function into every subsystem's view.
void install_active_project_tables();
