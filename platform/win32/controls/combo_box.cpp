/*
 * Runs a drop-down list: a closed field painted into the window, and an open list drawn as an
 * overlay so that it can extend past the control. The window procedure keeps a ComboState on the
 * window and hands mouse and key input to helpers. Opening places the list and takes the capture;
 * input then moves the hot item, and accepting it closes the list before choose() changes the
 * selection and notifies the parent. Field changes invalidate the window, while list changes mark
 * the top-level surface dirty.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/canvas.h"
#include "platform/win32/controls/control_look.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/top_level_surface.h"
#include "platform/win32/window_system.h"

namespace platform::win32 {

namespace {

// The closed field; the height given at creation is the field plus the open list.
constexpr int FIELD_HEIGHT = 21;
constexpr int ARROW_BUTTON_WIDTH = 16;
constexpr int ITEM_HEIGHT = 15;
constexpr int TEXT_INSET = 3;

// The selection is the chosen item, or CB_ERR for none. The hot item is only a candidate in the
// open list and leaves the selection alone until it is accepted.
struct ComboState : ControlState {
  std::vector<std::string> items;
  int selection = CB_ERR;
  int dropped_height = 0;
  bool open = false;
  int hot = -1;                // the item under the pointer or keyboard in the open list
  bool focused = false;

  // The open list, in the control's client coordinates: below the field where it fits in
  // the top-level window, else above it.
  int list_x = 0, list_y = 0, list_width = 0, list_height = 0;

  bool has_overlay() const override { return open; }
  void draw_overlay(Window* w, Canvas& c) override;
};

ComboState* state_of(Window* w) { return w ? static_cast<ComboState*>(w->control.get()) : nullptr; }

int visible_items(const ComboState& s) {
  // The frame takes 2 pixels: a dropped height of 100 gives (100 - 21 - 2) / 15 = 5 rows. A
  // control created no taller than its field still gets one.
  int room = std::max(1, (s.dropped_height - FIELD_HEIGHT - 2) / ITEM_HEIGHT);
  return std::min(static_cast<int>(s.items.size()), room);
}

void place_list(Window* w, ComboState& s) {
  s.list_x = 0;
  s.list_width = client_width(w);
  // An empty list still opens one row high.
  s.list_height = std::max(visible_items(s), 1) * ITEM_HEIGHT + 2;
  Window* top = top_level_of(w);
  const POINT origin = client_origin_in_top_level(w);
  const int below = FIELD_HEIGHT;
  const bool fits_below = origin.y + below + s.list_height <= client_height(top);
  // The list goes above only if it does not fit below and has room above. With origin.y 200, list
  // height 77 and client height 280, 200 + 21 + 77 = 298 is too low, so it starts at -77, directly
  // over the field.
  s.list_y = fits_below || origin.y < s.list_height ? below : -s.list_height;
}

// The item under a point in client coordinates, or -1 outside the open list.
int item_at(const ComboState& s, int x, int y) {
  if (x < s.list_x || x >= s.list_x + s.list_width) return -1;
  int row = y - s.list_y - 1;
  // The one-pixel frame belongs to no item. The test must come before the division, which would
  // truncate row -1 to item 0.
  if (row < 0 || y >= s.list_y + s.list_height - 1) return -1;
  int item = row / ITEM_HEIGHT;
  return item < visible_items(s) ? item : -1;
}

void ComboState::draw_overlay(Window*, Canvas& c) {
  frame_rect(c, list_x, list_y, list_width, list_height, TEXT);
  c.fill(list_x + 1, list_y + 1, list_width - 2, list_height - 2, FIELD);
  const int cell = control_font().cell_height();
  for (int i = 0; i < visible_items(*this); ++i) {
    const int y = list_y + 1 + i * ITEM_HEIGHT;
    const bool lit = i == hot;
    if (lit) c.fill(list_x + 1, y, list_width - 2, ITEM_HEIGHT, SELECTION);
    // A 13-pixel cell in a 15-pixel row leaves one pixel above the text. The row serves as the
    // clip box, so long items are cut at the frame.
    c.text(list_x + 1 + TEXT_INSET - 1, y + (ITEM_HEIGHT - cell) / 2, items[i], lit ? SELECTION_TEXT : TEXT,
           list_x + 1, y, list_width - 2, ITEM_HEIGHT);
  }
}

void paint_field(Window* w, ComboState& s) {
  Canvas c = canvas_for(w);
  const int width = client_width(w), height = client_height(w);
  c.fill(0, 0, width, height, FIELD);
  sunken_edge(c, 0, 0, width, height);
  // The drop-down button inside the edge, with its arrow.
  const int bx = width - 2 - ARROW_BUTTON_WIDTH, by = 2, bh = height - 4;
  c.fill(bx, by, ARROW_BUTTON_WIDTH, bh, FACE);
  if (s.open) {
    frame_rect(c, bx, by, ARROW_BUTTON_WIDTH, bh, SHADOW);
  } else {
    raised_edge(c, bx, by, ARROW_BUTTON_WIDTH, bh);
  }
  const int shift = s.open ? 1 : 0;
  // Centres an arrow 7 wide and 4 high, whose rows are 7, 5, 3 and 1 pixels long; it moves by one
  // pixel while the list is open.
  const int ax = bx + (ARROW_BUTTON_WIDTH - 7) / 2 + shift, ay = by + (bh - 4) / 2 + shift;
  for (int row = 0; row < 4; ++row) c.hline(ax + row, ay + row, 7 - 2 * row, TEXT);
  // The selected item; highlighted while the control has the focus and the list is closed.
  const int text_box_x = 3, text_box_y = 3, text_box_w = bx - 4, text_box_h = height - 6;
  const bool lit = s.focused && !s.open;
  if (lit) c.fill(text_box_x, text_box_y, text_box_w, text_box_h, SELECTION);
  // Skips the text when the selection is CB_ERR.
  if (s.selection >= 0 && s.selection < static_cast<int>(s.items.size())) {
    const int cell = control_font().cell_height();
    c.text(2 + TEXT_INSET, (height - cell) / 2, s.items[s.selection], lit ? SELECTION_TEXT : TEXT, text_box_x,
           text_box_y, text_box_w, text_box_h);
  }
  if (lit) focus_rect(c, text_box_x, text_box_y, text_box_w, text_box_h);
}

void open_list(Window* w, ComboState& s) {
  place_list(w, s);
  s.open = true;
  // Starting from the selection means that accepting at once picks the same item, which choose()
  // does not report as a change.
  s.hot = s.selection;
  set_capture(w);
  invalidate(w, true, false);
  // Invalidating covers the field; the overlay lies outside it, so the surface is marked as well.
  mark_surface_dirty(top_level_of(w));
}

void close_list(Window* w, ComboState& s) {
  // Returns early when closed, so focus loss and destruction can call this at any time. The
  // capture is released only if this window still holds it, so another window's capture is left
  // alone.
  if (!s.open) return;
  s.open = false;
  if (capture_window() == w) set_capture(nullptr);
  invalidate(w, true, false);
  mark_surface_dirty(top_level_of(w));
}

// Makes an item the selection; the parent hears of a change.
void choose(HWND handle, int item) {
  Window* w = find_window(handle);
  ComboState* s = state_of(w);
  // Also rejects -1, which a list accepted without a hot item passes in, and the current
  // selection, which is no change.
  if (!s || item < 0 || item >= static_cast<int>(s->items.size()) || item == s->selection) return;
  s->selection = item;
  invalidate(w, true, false);
  // Comes last, as the parent's handler could alter the control or destroy it.
  notify_parent(handle, CBN_SELCHANGE);
}

void set_hot(Window* w, ComboState& s, int item) {
  if (item == s.hot) return;
  s.hot = item;
  mark_surface_dirty(top_level_of(w));
}

LRESULT mouse(Window* w, ComboState& s, UINT message, int x, int y) {
  const HWND handle = w->handle;
  const int item = s.open ? item_at(s, x, y) : -1;
  switch (message) {
    case WM_LBUTTONDOWN:
      set_focus(w);
      // A press on the closed control opens the list; with it open, a press off the items closes
      // it without choosing, and a press on an item waits for the release.
      if (!s.open) {
        open_list(w, s);
      } else if (item < 0) {
        close_list(w, s);
      }
      return 0;
    case WM_MOUSEMOVE:
      // Off the items, the last hot item stays lit.
      if (s.open && item >= 0) set_hot(w, s, item);
      return 0;
    case WM_LBUTTONUP:
      // Released over an item (after a drag from the field, or a second click): chosen.
      if (s.open && item >= 0) {
        // Closed first, so that the parent's handler finds the list shut and the capture released.
        close_list(w, s);
        choose(handle, item);
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT key(Window* w, ComboState& s, WPARAM vk) {
  const HWND handle = w->handle;
  const int count = static_cast<int>(s.items.size());
  // With no items the upper bound of the clamps below would be -1, less than the lower bound,
  // which std::clamp does not allow.
  if (count == 0) return 0;
  if (s.open) {
    if (vk == VK_UP || vk == VK_DOWN) {
      // With no hot item either arrow goes to item 0. The clamp stops at the ends without
      // wrapping: with 3 items, Down on item 2 stays at 2.
      int next = s.hot < 0 ? 0 : s.hot + (vk == VK_DOWN ? 1 : -1);
      set_hot(w, s, std::clamp(next, 0, count - 1));
    } else if (vk == VK_RETURN) {
      int item = s.hot;
      close_list(w, s);
      choose(handle, item);
    } else if (vk == VK_ESCAPE) {
      close_list(w, s);
    }
    return 0;
  }
  if (vk == VK_UP || vk == VK_DOWN) {
    int next = s.selection < 0 ? 0 : s.selection + (vk == VK_DOWN ? 1 : -1);
    // With the list closed, an arrow changes the selection directly, so the parent is notified at
    // each step that moves it.
    choose(handle, std::clamp(next, 0, count - 1));
  } else if (vk == VK_F4) {
    open_list(w, s);
  }
  return 0;
}

}  // namespace

LRESULT CALLBACK combo_box_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = find_window(handle);
  if (!w) return 0;
  ComboState* s = state_of(w);
  if (!s && message != WM_CREATE) return DefWindowProcA(handle, message, wparam, lparam);
  const auto count = [&] { return static_cast<LRESULT>(s->items.size()); };
  switch (message) {
    case WM_CREATE: {
      auto state = std::make_unique<ComboState>();
      // The creation height is kept for sizing the list, and the window shrinks to its field: a
      // height of 100 becomes 21.
      state->dropped_height = static_cast<int>(w->rect.bottom - w->rect.top);
      w->rect.bottom = w->rect.top + FIELD_HEIGHT;
      w->control = std::move(state);
      return 0;
    }
    case WM_PAINT:
      paint_field(w, *s);
      validate(w);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      return mouse(w, *s, message, lparam_x(lparam), lparam_y(lparam));
    case WM_KEYDOWN:
      return key(w, *s, wparam);
    case WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up open and close the list.
      if (wparam != VK_DOWN && wparam != VK_UP) return DefWindowProcA(handle, message, wparam, lparam);
      if (s->open) {
        close_list(w, *s);
      } else {
        open_list(w, *s);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      invalidate(w, true, false);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // Closes without choosing, so the hot item is dropped and the selection stays.
      close_list(w, *s);
      invalidate(w, true, false);
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      if (!lparam) return CB_ERR;
      // Going through INT makes an index passed as 0xFFFFFFFF read as -1, which appends just as
      // CB_ADDSTRING does.
      LRESULT index = message == CB_ADDSTRING ? -1 : static_cast<LRESULT>(static_cast<INT>(wparam));
      if (index == -1) index = count();
      // An index equal to the count is valid and inserts at the end.
      if (index < 0 || index > count()) return CB_ERR;
      s->items.insert(s->items.begin() + index, reinterpret_cast<const char*>(lparam));
      // Keeps the same text selected: with item 2 selected, inserting at 1 moves the selection to
      // 3. CB_ERR is below any valid index and stays.
      if (s->selection >= index) ++s->selection;
      invalidate(w, true, false);
      return index;
    }
    case CB_GETCOUNT:
      return count();
    case CB_GETCURSEL:
      return s->selection;
    case CB_SETCURSEL: {
      LRESULT index = static_cast<INT>(wparam);
      // An index out of range, -1 included, clears the selection and returns CB_ERR. The parent is
      // not notified, unlike with choose().
      s->selection = index >= 0 && index < count() ? static_cast<int>(index) : CB_ERR;
      invalidate(w, true, false);
      return s->selection;
    }
    case WM_DESTROY:
      // Gives up the capture if the list is still open when the window goes.
      close_list(w, *s);
      return 0;
    default:
      return DefWindowProcA(handle, message, wparam, lparam);
  }
}

}  // namespace platform::win32
