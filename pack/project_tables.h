// A subsystem's view of the tables of the project being loaded. Record loaders look up
// their kin there (a record's number for a message, the registries that indices name)
// without knowing the project, which sits above them: the project installs a function
// that fills the view from the active project each time a loader asks.
#pragma once

template <typename Tables>
class ProjectTables {
 public:
  using Fill = Tables (*)();

  void install(Fill fill) { fill_ = fill; }
  // Empty tables while no project has installed its own.
  Tables get() const { return fill_ ? fill_() : Tables{}; }

 private:
  Fill fill_ = nullptr;
};
