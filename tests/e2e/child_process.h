// Runs an executable as a child process with a time limit, keeping its standard error.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildResult {
  bool finished = false;  // false: still running at the limit (then killed)
  int exit_code = -1;     // the exit status, or -1 when it died of a signal
  int signal = 0;
  std::string stderr_text;
};

// `environment` holds NAME=VALUE entries added to (or, as "NAME", removed from) this
// process's environment for the child.
ChildResult run_child(const std::string& path, const std::vector<std::string>& args, double limit_seconds,
                      const std::vector<std::string>& environment = {});

// A child that keeps running while the test works with it.
struct Child {
  pid_t pid = -1;
  std::string stderr_path;
};
Child start_child(const std::string& path, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const std::string& stderr_path);
// Waits up to the limit; a child still running then is killed and reported unfinished.
ChildResult wait_child(Child& child, double limit_seconds);
void kill_child(Child& child);
// Asks the child to end (SIGTERM) and waits a little before killing it.
void stop_child(Child& child);

// Kills the child, if it still runs, when the scope ends (a failed assertion included).
struct ChildGuard {
  Child& child;
  ~ChildGuard() { kill_child(child); }
};
