/*
 * Follows the setup window's choices until they become the main window and the Direct3D 9 device.
 * The first two tests call the conversion functions directly; the others feed scripted input to
 * the headless window layer and run the real dialog. The choices travel through the g_ globals, so
 * they need known values before each check. A script has to be set before the dialog starts.
 */
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace shell_tests {
namespace {

// Keeps the order of the parts, because a list must be opened and picked from before Start is
// clicked.
std::vector<InputEvent> concat(std::initializer_list<std::vector<InputEvent>> parts) {
  std::vector<InputEvent> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(SetupChoices, ReadBackValuesBecomeTheModeAndMultisampling) {
  struct Case {
    LRESULT resolution, antialiasing, check;
    uint32_t width, height, type, quality;
    uint8_t fullscreen;
  };
  // The choices are zero-based list indices. Antialiasing index 1 gives type 1 with quality 2, and
  // index 3 gives quality 4. Indices 3 and 4 in the last row lie one past the end of their lists
  // and act like no selection.
  const Case cases[] = {
      {0, 0, 0, 640, 480, 0, 0, 0},      {1, 1, 1, 800, 600, 1, 2, 1},  {2, 2, 0, 1024, 768, 1, 3, 0},
      {2, 3, 2, 1024, 768, 1, 4, 1},     // any check state above 0 is ticked
      {CB_ERR, CB_ERR, 0, 320, 240, 0, 0, 0},  // no selection leaves what init was given
      {3, 4, 0, 320, 240, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // 320 x 240 is not a size the list can produce, so finding it afterwards proves the choice was
    // ignored.
    g_screen_width = 320;
    g_screen_height = 240;
    g_multisample_type = g_multisample_quality = 0;
    apply_setup_choices(c.resolution, c.antialiasing, c.check);
    EXPECT_EQ(g_screen_width, c.width) << c.resolution;
    EXPECT_EQ(g_screen_height, c.height) << c.resolution;
    EXPECT_EQ(g_multisample_type, c.type) << c.antialiasing;
    EXPECT_EQ(g_multisample_quality, c.quality) << c.antialiasing;
    // This flag is not reset between cases: the fifth starts with the 1 left by the fourth and
    // expects 0, so an unticked box must be written too.
    EXPECT_EQ(g_fullscreen, c.fullscreen) << c.check;
  }
}

TEST(SetupChoices, PresentParametersOfWindowedAndFullscreenModes) {
  g_screen_width = 800;
  g_screen_height = 600;
  g_multisample_type = D3DMULTISAMPLE_NONMASKABLE;
  g_multisample_quality = 4;
  g_fullscreen = 0;
  // A 16-bit format differs from the fixed fullscreen one, which shows that only windowed mode
  // takes the argument.
  D3DPRESENT_PARAMETERS windowed = make_present_parameters(D3DFMT_R5G6B5);
  EXPECT_EQ(windowed.BackBufferWidth, 800u);
  EXPECT_EQ(windowed.BackBufferHeight, 600u);
  EXPECT_EQ(windowed.BackBufferFormat, D3DFMT_R5G6B5);  // the desktop's format
  EXPECT_EQ(windowed.BackBufferCount, 0u);
  EXPECT_EQ(windowed.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
  EXPECT_EQ(windowed.MultiSampleQuality, 4u);
  EXPECT_EQ(windowed.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(windowed.hDeviceWindow, nullptr);
  EXPECT_EQ(windowed.Windowed, TRUE);
  EXPECT_EQ(windowed.EnableAutoDepthStencil, TRUE);
  EXPECT_EQ(windowed.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(windowed.Flags, 0u);
  EXPECT_EQ(windowed.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(windowed.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
  g_fullscreen = 1;
  D3DPRESENT_PARAMETERS full = make_present_parameters(D3DFMT_R5G6B5);
  EXPECT_EQ(full.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(full.Windowed, FALSE);
  EXPECT_EQ(full.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
}

class SetupWindow : public Shell {};

TEST_F(SetupWindow, ChoicesMadeInTheWindowBecomeTheMainWindowAndTheDevice) {
  struct Case {
    std::vector<InputEvent> script;
    uint32_t width, height;
    bool fullscreen;
    D3DMULTISAMPLE_TYPE type;
    DWORD quality;
  };
  // pick_resolution(1) opens the list at y 60 and clicks its entry at 50 + 22 + 15 + 7 = 94. The
  // window handler is started with 640 x 480 each time, so the larger sizes can only come from the
  // clicks.
  const Case cases[] = {
      {{click_start()}, 640, 480, false, D3DMULTISAMPLE_NONE, 0},
      {concat({pick_resolution(1), {click_start()}}), 800, 600, false, D3DMULTISAMPLE_NONE, 0},
      {concat({pick_resolution(2), pick_antialiasing(1), {click_start()}}), 1024, 768, false,
       D3DMULTISAMPLE_NONMASKABLE, 2},
      {concat({{click_fullscreen()}, pick_resolution(1), pick_antialiasing(3), {click_start()}}), 800, 600, true,
       D3DMULTISAMPLE_NONMASKABLE, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " fullscreen " << c.fullscreen << " quality " << c.quality);
    ASSERT_TRUE(start(c.script));
    EXPECT_EQ(g_screen_width, c.width);
    EXPECT_EQ(g_screen_height, c.height);

    platform::testing::WindowInfo info;
    ASSERT_TRUE(platform::testing::window_info(g_main_window, &info));
    EXPECT_EQ(info.class_name, "qv");
    EXPECT_EQ(info.title, "qv");
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.width, static_cast<int>(c.width));
    EXPECT_EQ(info.height, static_cast<int>(c.height));
    // Fullscreen is WS_POPUP with WS_VISIBLE; windowed is WS_VISIBLE with WS_CAPTION and
    // WS_SYSMENU.
    EXPECT_EQ(info.style, c.fullscreen ? 0x90000000u : 0x10C80000u);
    EXPECT_EQ(info.ex_style, c.fullscreen ? 0u : static_cast<uint32_t>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(info.fullscreen, c.fullscreen);
    // The chosen size is the outer size when windowed, so 640 x 480 leaves a client area of 630 x
    // 451. The back buffer below keeps the full 640 x 480.
    EXPECT_EQ(info.client_width, static_cast<int>(c.fullscreen ? c.width : c.width - 10));
    EXPECT_EQ(info.client_height, static_cast<int>(c.fullscreen ? c.height : c.height - 29));

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(g_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    // GetBackBuffer added a reference, which must be given back before the device is shut down.
    // The description is a copy and stays usable.
    back->Release();
    EXPECT_EQ(desc.Width, c.width);
    EXPECT_EQ(desc.Height, c.height);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.MultiSampleType, c.type);
    EXPECT_EQ(desc.MultiSampleQuality, c.quality);

    // The setup window is gone and its quit request with it.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // SetUp runs once per test, not per case, so the loop itself clears the device, windows and
    // script for the next pass.
    g_window_handler.shutdown();
    platform::testing::reset();
  }
}

TEST_F(SetupWindow, ExitEscapeAndClosingAreNotAccepted) {
  const std::vector<InputEvent> scripts[] = {
      {click_exit()},
      {key(InputEvent::Kind::KeyDown, VK_ESCAPE, 0)},
      {InputEvent{InputEvent::Kind::Close, 0, 0, "setup", 0, 0}},
  };
  for (const auto& script : scripts) {
    platform::testing::reset();
    platform::testing::set_input_script(script);
    EXPECT_FALSE(run_setup_dialog(instance()));
    // Nothing is left for later loops: the destruction's quit request was drained.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Leaving the setup window is a choice, not an error, so no message box may appear.
    EXPECT_TRUE(platform::testing::message_box_log().empty());
  }
}

TEST_F(SetupWindow, MessagesWaitingBehindStartAreStillHandled) {
  // Both clicks are due at frame 0, with the checkbox queued behind Start. SetUp cleared
  // g_fullscreen, so the 1 below can only come from that later click.
  platform::testing::set_input_script({click_start(), click_fullscreen()});
  ASSERT_TRUE(run_setup_dialog(instance()));
  EXPECT_EQ(g_fullscreen, 1);
}

}  // namespace
}  // namespace shell_tests
