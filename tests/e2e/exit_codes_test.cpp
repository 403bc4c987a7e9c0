// The program run as a process without a display: exit codes and message boxes (which are
// written to standard error as "MessageBox [caption] text").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace {

const std::vector<std::string> NO_DISPLAY = {"DISPLAY", "WAYLAND_DISPLAY"};
constexpr double LIMIT_SECONDS = 120.0;

ChildResult run_scripted(std::vector<std::string> args) {
  args.insert(args.begin(), "--headless");
  return run_child(QV_SCRIPTED, args, LIMIT_SECONDS, NO_DISPLAY);
}

std::vector<std::string> boxes(const std::string& text) {
  std::vector<std::string> found;
  size_t at = 0;
  while ((at = text.find("MessageBox [", at)) != std::string::npos) {
    size_t end = text.find('\n', at);
    found.push_back(text.substr(at, end - at));
    at = end;
  }
  return found;
}

// The sound box is the one box a run without a sound device may show on its way.
std::vector<std::string> boxes_besides_sound(const std::string& text) {
  std::vector<std::string> all = boxes(text);
  std::erase_if(all, [](const std::string& b) { return b.find("Can't initialise sound device") != std::string::npos; });
  return all;
}

const std::vector<std::string> START = {"--click", "setup", "45", "150", "0"};
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ExitCodes, EndingThePlayWithEscapeOrClosingGivesZero) {
  // Late enough to fall after the loading bar's frames: a close during loading is lost.
  const std::vector<std::string> endings[] = {
      {"--key-down", "27", "1000"},
      {"--close", "qv", "1000"},
  };
  for (const auto& ending : endings) {
    ChildResult r = run_scripted(with(START, ending));
    ASSERT_TRUE(r.finished) << ending[0];
    EXPECT_EQ(r.exit_code, 0) << ending[0] << "\n" << r.stderr_text;
    EXPECT_TRUE(boxes_besides_sound(r.stderr_text).empty()) << r.stderr_text;
  }
}

TEST(ExitCodes, LeavingTheSetupWindowGivesOneWithoutABox) {
  const std::vector<std::string> leavings[] = {
      {"--click", "setup", "125", "150", "0"},  // Exit
      {"--key-down", "27", "0"},
      {"--close", "setup", "0"},
  };
  for (const auto& leaving : leavings) {
    ChildResult r = run_scripted(leaving);
    ASSERT_TRUE(r.finished) << leaving[0];
    EXPECT_EQ(r.exit_code, 1) << leaving[0] << "\n" << r.stderr_text;
    EXPECT_TRUE(boxes(r.stderr_text).empty()) << r.stderr_text;
  }
}

TEST(ExitCodes, StartUpFailuresShowTheirBoxAndGiveOne) {
  struct Case {
    std::vector<std::string> args;
    std::string box;
  };
  const Case cases[] = {
      {{"--limit-memory"}, "MessageBox [failed to init memory handler] error"},
      {with({"--register-class", "QV"}, START),
       "MessageBox [failed to init window handler and directx9. check d3d version.] error"},
      {with({"--refuse-display-mode"}, START), "MessageBox [error] couldnt get displaymode."},
      {with({"--refuse-fullscreen", "--click", "setup", "30", "20", "0"}, START),
       "MessageBox [error] couldnt create device."},
  };
  for (const Case& c : cases) {
    ChildResult r = run_scripted(c.args);
    ASSERT_TRUE(r.finished) << c.box;
    EXPECT_EQ(r.exit_code, 1) << c.box << "\n" << r.stderr_text;
    EXPECT_EQ(boxes(r.stderr_text), std::vector<std::string>{c.box}) << r.stderr_text;
  }
}

TEST(ExitCodes, ThePlayerRunsWithoutAnyDisplay) {
  // No script: the headless default clicks Start. The run ends by itself when the music
  // does; until then it must still be playing.
  ChildResult r = run_child(QV_PLAYER, {}, 3.0, NO_DISPLAY);
  if (r.finished) {
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  } else {
    EXPECT_EQ(r.signal, 0);
  }
  EXPECT_TRUE(boxes_besides_sound(r.stderr_text).empty()) << r.stderr_text;
}

}  // namespace
