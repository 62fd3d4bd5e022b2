/*
 * Exercises a TopLevelWindow through the window directory: the window is found by its title, a
 * WM_COPYDATA message reaches the procedure with its bytes and its return value comes back,
 * minimising and SW_RESTORE go through the widget, and the window is found again under a new
 * title.
 */
#include "platform/ui/top_level_window.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/testing/temp_machine.h"
#include "platform/ui/tests/ui_test_main.h"

namespace {

TEST(TopLevelWindow, AWindowOfThisProcessTakesMessagesAndIsRestored) {
  uitest::Application();
  kltest::TempMachine machine;
  QWidget widget;
  std::string received;
  // The procedure answers only WM_COPYDATA, copying cbData bytes, and returns 7 so the test can
  // see that value come back through SendMessageA.
  ui::TopLevelWindow window(&widget, "Virelo", "Virelo List", [&](win::UINT message, win::WPARAM, win::LPARAM l) {
    if (message != win::WM_COPYDATA) return win::LRESULT{0};
    auto* copy = reinterpret_cast<const win::COPYDATASTRUCT*>(l);
    received.assign(static_cast<const char*>(copy->lpData), copy->cbData);
    return win::LRESULT{7};
  });
  win::HWND hwnd = win::FindWindowA(nullptr, "Virelo List");
  ASSERT_EQ(hwnd, window.hwnd());
  std::string text = "/open x.mp3";
  // cbData counts the terminating zero, so the received string is 12 bytes: the 11 characters and
  // the zero.
  win::COPYDATASTRUCT copy{731225, static_cast<win::DWORD>(text.size() + 1), text.data()};
  EXPECT_EQ(win::SendMessageA(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&copy)), 7);
  EXPECT_EQ(received, std::string("/open x.mp3\0", 12));

  widget.showMinimized();
  EXPECT_TRUE(win::IsIconic(hwnd));
  win::ShowWindow(hwnd, win::SW_RESTORE);
  EXPECT_FALSE(win::IsIconic(hwnd));
  EXPECT_TRUE(widget.isVisible());
  window.setTitle("Virelo Player");
  EXPECT_EQ(win::FindWindowA(nullptr, "Virelo Player"), hwnd);
}

}  // namespace
