/*
 * Builds, draws and answers a message box made of one popup window and a Button child.
 * create_message_box measures the text, sizes and centres the popup and hands it the text as its
 * create parameter; WM_CREATE splits that into the lines which WM_PAINT later draws. The OK
 * command or a close command only sets a flag: the caller polls message_box_answered and destroys
 * the window itself.
 */
#include "platform/win32/message_box_window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/canvas.h"
#include "platform/win32/controls/control_look.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

constexpr int MARGIN = 12;          // around the text and below the button
constexpr int TEXT_TOP = 14;
constexpr int TEXT_TO_BUTTON = 14;
constexpr int BUTTON_WIDTH = 75;
constexpr int BUTTON_HEIGHT = 23;
constexpr int CAPTION_TEXT_INSET = 4;
constexpr int CAPTION_BAND = CAPTION_HEIGHT - 1;  // the band, then one row of face colour
// The classic active caption: a gradient from dark to light blue.
constexpr uint32_t CAPTION_LEFT = 0x0A246A;
constexpr uint32_t CAPTION_RIGHT = 0xA6CAF0;
constexpr uint32_t CAPTION_TEXT = 0xFFFFFF;

struct MessageBoxState : ControlState {
  std::vector<std::string> lines;
  bool answered = false;
};

// The checked cast gives null when the window carries another kind of control state, or none yet.
MessageBoxState* state_of(Window* w) { return w ? dynamic_cast<MessageBoxState*>(w->control.get()) : nullptr; }

// Returns at least one line: empty text gives one empty line, "a\r\nb" gives "a" and "b", and a
// trailing newline adds an empty last line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

uint32_t gradient(int x, int width) {
  // Also keeps the division by width - 1 below from dividing by zero.
  if (width <= 1) return CAPTION_LEFT;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = (CAPTION_LEFT >> shift) & 0xFF, b = (CAPTION_RIGHT >> shift) & 0xFF;
    // Each channel is interpolated on its own. For red (10 to 166) in a band 101 wide, x = 50
    // gives 10 + 156 * 50 / 100 = 88, and the last column reaches exactly 166.
    out |= static_cast<uint32_t>(a + (b - a) * x / (width - 1)) << shift;
  }
  return out;
}

// The box has no non-client area of its own: frame and caption are part of its client.
void paint(Window* w, const MessageBoxState& s) {
  Canvas c = canvas_for(w);
  const int width = client_width(w), height = client_height(w);
  const int cell = control_font().cell_height();
  c.fill(0, 0, width, height, FACE);
  // The fixed frame: a raised edge and one row of face colour.
  raised_edge(c, 0, 0, width, height);
  const int band_x = FIXED_FRAME, band_width = width - 2 * FIXED_FRAME;
  for (int x = 0; x < band_width; ++x) c.vline(band_x + x, FIXED_FRAME, CAPTION_BAND, gradient(x, band_width));
  c.text(band_x + CAPTION_TEXT_INSET, FIXED_FRAME + (CAPTION_BAND - cell) / 2, w->title, CAPTION_TEXT, band_x,
         FIXED_FRAME, band_width - CAPTION_TEXT_INSET, CAPTION_BAND);
  const int client_x = FIXED_FRAME, client_y = FIXED_FRAME + CAPTION_HEIGHT;
  int y = client_y + TEXT_TOP;
  for (const std::string& line : s.lines) {
    // Each line is clipped to a box one cell high between the margins; nothing is wrapped.
    c.text(client_x + MARGIN, y, line, TEXT, client_x + MARGIN, y, width - 2 * (FIXED_FRAME + MARGIN), cell);
    y += cell;
  }
}

}  // namespace

LRESULT CALLBACK message_box_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = find_window(handle);
  if (!w) return 0;
  MessageBoxState* s = state_of(w);
  switch (message) {
    case WM_CREATE: {
      auto state = std::make_unique<MessageBoxState>();
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
      // The pointer leads to the creator's own string, so the lines are copied out during
      // WM_CREATE and the pointer is not kept.
      if (cs && cs->lpCreateParams) state->lines = split_lines(*static_cast<const std::string*>(cs->lpCreateParams));
      w->control = std::move(state);
      return 0;
    }
    case WM_PAINT:
      if (s) paint(w, *s);
      validate(w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_COMMAND:
      // The low word holds the control id, so the button's click and a bare IDOK command sent to
      // the box both count.
      if (s && LOWORD(wparam) == IDOK) s->answered = true;
      return 0;
    // The low four bits of a system command are reserved for the system, so they are masked off
    // before comparing.
    case WM_SYSCOMMAND:
      // Closing a box whose only button is OK answers OK.
      if (s && (wparam & 0xFFF0) == SC_CLOSE) {
        s->answered = true;
        return 0;
      }
      return DefWindowProcA(handle, message, wparam, lparam);
    default:
      return DefWindowProcA(handle, message, wparam, lparam);
  }
}

HWND create_message_box(const std::string& caption, const std::string& text, int screen_width, int screen_height) {
  std::vector<std::string> lines = split_lines(text);
  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, control_text_width(line));
  const int cell = control_font().cell_height();
  const int caption_width = control_text_width(caption) + 2 * CAPTION_TEXT_INSET;
  // The caption runs over the side margins, so it widens the box only by what exceeds them: a
  // caption text of 200 pixels needs 200 + 8 - 24 = 184 here.
  const int inner = std::max({text_width, BUTTON_WIDTH, caption_width - 2 * MARGIN});
  const int width = 2 * FIXED_FRAME + 2 * MARGIN + inner;
  // These sums must match the positions paint() uses, or the text would run into the button.
  const int text_bottom = FIXED_FRAME + CAPTION_HEIGHT + TEXT_TOP + static_cast<int>(lines.size()) * cell;
  const int button_y = text_bottom + TEXT_TO_BUTTON;
  const int height = button_y + BUTTON_HEIGHT + MARGIN + FIXED_FRAME;
  // A box larger than the screen is placed at 0, which keeps its caption in view.
  const int x = std::max((screen_width - width) / 2, 0), y = std::max((screen_height - height) / 2, 0);

  HWND box = CreateWindowExA(TOPMOST_EX_STYLE, MESSAGE_BOX_CLASS, caption.c_str(), WS_POPUP | WS_VISIBLE, x, y, width,
                             height, nullptr, nullptr, nullptr, const_cast<std::string*>(&text));
  if (!box) return nullptr;
  // For a child window the menu argument is its control id, which comes back in WM_COMMAND.
  HWND ok = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, (width - BUTTON_WIDTH) / 2,
                            button_y, BUTTON_WIDTH, BUTTON_HEIGHT, box, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  if (Window* button = find_window(ok)) set_focus(button);
  return box;
}

bool message_box_answered(HWND box) {
  MessageBoxState* s = state_of(find_window(box));
  // A box that no longer exists counts as answered, so a loop waiting on it ends.
  return !s || s->answered;
}

}  // namespace platform::win32
