/*
 * Starts a program with a changed environment and its stderr sent to a file, then waits for it
 * under a deadline or ends it. Waiting, killing and stopping all reap the process and set `pid` to
 * -1, so a later call on the same Child returns at once instead of signalling a pid the system may
 * have reused.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// A change is `NAME=value` to set a variable or a bare `NAME` to remove it: the inherited entry is
// dropped either way, and only a change with `=` is added back. For `A=1` the comparison uses
// `A=`, which leaves `AB=2` alone.
std::vector<std::string> merged_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

Child start_child(const std::string& path, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const std::string& stderr_path) {
  Child child;
  child.stderr_path = stderr_path;
  std::vector<std::string> env = merged_environment(environment);
  // These arrays only borrow the strings of `path`, `args` and `env`, which must stay alive and
  // unmoved until posix_spawn returns.
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// A limit only guards against a hang. Under a sanitizer the player runs several times
// slower (loading the production under AddressSanitizer on a busy machine took over the
// two minutes that are ample for the plain build), so the limits stretch there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double SANITIZER_SLOWDOWN = 2.0;
#else
constexpr double SANITIZER_SLOWDOWN = 1.0;
#endif

ChildResult wait_child(Child& child, double limit_seconds) {
  ChildResult result;
  if (child.pid <= 0) return result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_seconds * SANITIZER_SLOWDOWN);
  int status = 0;
  for (;;) {
    // WNOHANG makes this return 0 while the child still runs. The status is polled before the
    // deadline is tested, so a child that has already ended is reported as finished even when the
    // limit has just passed.
    pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      result.finished = true;
      if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill_child(child);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child.pid = -1;
  result.stderr_text = read_file(child.stderr_path);
  return result;
}

void kill_child(Child& child) {
  if (child.pid <= 0) return;
  kill(child.pid, SIGKILL);
  int status = 0;
  waitpid(child.pid, &status, 0);
  child.pid = -1;
}

ChildResult run_child(const std::string& path, const std::vector<std::string>& args, double limit_seconds,
                      const std::vector<std::string>& environment) {
  char name[] = "/tmp/qv-child-stderr-XXXXXX";
  // mkstemp creates the file and writes its final name into `name`. The descriptor is not needed,
  // since the child opens the file by that name; the file must stay until wait_child has read it.
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  Child child = start_child(path, args, environment, name);
  ChildResult result = wait_child(child, limit_seconds);
  unlink(name);
  return result;
}

// Asks with SIGTERM first and allows five seconds for an orderly exit before falling back to
// SIGKILL.
void stop_child(Child& child) {
  if (child.pid <= 0) return;
  kill(child.pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
      child.pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill_child(child);
}
