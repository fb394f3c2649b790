/*
 * Checks which members of CefWindowInfo its two setters write and which they leave as they were.
 * Each test first gives the other members values of its own, calls the setter, and compares both
 * groups afterwards.
 */
#include "platform/cef/cef_types.h"

#include "gtest/gtest.h"

namespace {

// Makes a handle out of a number; it is compared here and never stands for a real window.
HWND FakeWindow(uintptr_t value) {
  return reinterpret_cast<HWND>(value);
}

TEST(CefWindowInfoTest, SetAsPopupFillsOnlyItsMembers) {
  CefWindowInfo info;
  // Members SetAsPopup must leave alone.
  info.ex_style = 0x8;
  info.menu = reinterpret_cast<HMENU>(uintptr_t{0x30});
  info.windowless_rendering_enabled = 1;
  info.shared_texture_enabled = 1;
  info.external_begin_frame_enabled = 1;
  info.window = FakeWindow(0x40);

  info.SetAsPopup(nullptr, "varnholt");

  // The literal pins the value itself, and the next check ties it to the named flags.
  EXPECT_EQ(info.style, 0x16CF0000u);
  EXPECT_EQ(info.style, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN |
                            WS_CLIPSIBLINGS | WS_VISIBLE);
  EXPECT_EQ(info.parent_window, nullptr);
  EXPECT_EQ(info.bounds, CefRect(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT));
  // CW_USEDEFAULT has just the top bit set, so as an int it is the lowest negative number.
  EXPECT_EQ(info.bounds.x, static_cast<int>(0x80000000));
  EXPECT_EQ(info.window_name.ToString(), "varnholt");

  EXPECT_EQ(info.ex_style, 0x8u);
  EXPECT_EQ(info.menu, reinterpret_cast<HMENU>(uintptr_t{0x30}));
  EXPECT_EQ(info.windowless_rendering_enabled, 1);
  EXPECT_EQ(info.shared_texture_enabled, 1);
  EXPECT_EQ(info.external_begin_frame_enabled, 1);
  EXPECT_EQ(info.window, FakeWindow(0x40));
}

TEST(CefWindowInfoTest, SetAsPopupKeepsParentAndCopiesName) {
  CefWindowInfo info;
  std::u16string name = u"caption \U0001F600";
  info.SetAsPopup(FakeWindow(0x10), CefString(name));
  // Emptying the source afterwards proves that the window name has its own copy.
  name.clear();
  EXPECT_EQ(info.parent_window, FakeWindow(0x10));
  EXPECT_EQ(info.window_name.ToString16(), u"caption \U0001F600");
}

TEST(CefWindowInfoTest, SetAsChild) {
  CefWindowInfo info;
  info.window_name = "kept";
  info.SetAsChild(FakeWindow(0x20), CefRect(1, 2, 300, 400));
  EXPECT_EQ(info.style, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                            WS_TABSTOP | WS_VISIBLE);
  EXPECT_EQ(info.parent_window, FakeWindow(0x20));
  EXPECT_EQ(info.bounds, CefRect(1, 2, 300, 400));
  EXPECT_EQ(info.window_name.ToString(), "kept");
}

}  // namespace
