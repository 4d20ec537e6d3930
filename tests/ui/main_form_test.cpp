/*
 * Drives a built MainForm through the fixture's helpers (form_, events_, Window, Focused, Checked,
 * ShowForm, PressKey) and through raw Win32 calls. It covers the window's frame and placement,
 * each control against kControlList, the radio groups, the Tab order and keyboard handling through
 * HandleKeyboardStep, and teardown. Thread-local CBT hooks watch window destruction and inject
 * clicks while the form is being built. Other tests cover stray windows of the program's classes,
 * a picture box whose brush cannot be made, focus restored on reactivation, and painting into a
 * memory device context.
 */
#include "ui/main_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/window_test_support.h"
#include "ui/layout/placement.h"
#include "ui/picture_box.h"

namespace quorvane::ui {
namespace {

using enum Control;
using testing::MainFormFixture;
using testing::PumpMessages;
using testing::RecordingEvents;

// The zeroed 64-character buffer gives an empty string if GetClassNameW fails, and a longer class
// name comes back truncated.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return name;
}

LONG_PTR StyleOf(HWND window) {
  return GetWindowLongPtrW(window, GWL_STYLE);
}

using MainFormTest = MainFormFixture;

// The expected origin uses the same CentredWindowOrigin on the full screen size, so this checks
// that the form calls it with SM_CXSCREEN and SM_CYSCREEN and an outer size of 352 by 351.
TEST_F(MainFormTest, TheWindowIsBuiltHiddenCentredWithAFixedFrame) {
  HWND window = form_.handle();
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(WindowText(window), L"QuorvaneV2.0");
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);

  RECT outer{};
  GetWindowRect(window, &outer);
  const WindowOrigin origin =
      CentredWindowOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(outer.left, origin.left);
  EXPECT_EQ(outer.top, origin.top);
  EXPECT_EQ(outer.right - outer.left, 352);
  EXPECT_EQ(outer.bottom - outer.top, 351);

  const LONG_PTR style = StyleOf(window);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);

  // The client area holds every control: at least 332 by 319.
  RECT client{};
  GetClientRect(window, &client);
  // GetClientRect always reports left and top as 0, so right and bottom are the client width and
  // height.
  EXPECT_GE(client.right, 332);
  EXPECT_GE(client.bottom, 319);
}

TEST_F(MainFormTest, EveryControlIsBuiltAsTheListDescribesIt) {
  // WM_GETFONT answers with the font handle as an LRESULT, so the stock font is cast the same way
  // to compare.
  const auto font = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const ControlSpec& control : kControlList) {
    SCOPED_TRACE(std::string(control.name));
    HWND window = Window(control.id);
    // An ASSERT here ends the whole test, not just this control's iteration.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetDlgCtrlID(window), static_cast<int>(control.id));
    EXPECT_EQ(form_.ControlOf(window), control.id);
    EXPECT_TRUE(StyleOf(window) & WS_VISIBLE);
    // A control with a container must be a child of that container's window; otherwise it is a
    // direct child of the form.
    EXPECT_EQ(GetParent(window), control.container ? Window(*control.container) : form_.handle());

    RECT rect{};
    GetWindowRect(window, &rect);
    // With a count of 2, the RECT is treated as two POINTs, its corners, and both are turned from
    // screen coordinates into the parent's client coordinates to match control.bounds.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, control.bounds.left);
    EXPECT_EQ(rect.top, control.bounds.top);
    EXPECT_EQ(rect.right, control.bounds.right());
    EXPECT_EQ(rect.bottom, control.bounds.bottom());

    const LONG_PTR style = StyleOf(window);
    // BS_TYPEMASK keeps only the button-type bits; the result is checked only for Button-class
    // controls.
    const LONG_PTR type = style & BS_TYPEMASK;
    if (control.kind != ControlKind::kPictureBox) {
      EXPECT_EQ(WindowText(window), control.text);
    }
    switch (control.kind) {
      case ControlKind::kEditBox:
        EXPECT_EQ(ClassOf(window), L"Edit");
        EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_TRUE(style & ES_AUTOHSCROLL);
        EXPECT_FALSE(style & (ES_MULTILINE | ES_READONLY | ES_PASSWORD | ES_NUMBER));
        EXPECT_TRUE(style & WS_TABSTOP);
        // No limit of the form's own: far beyond the edit control's default of 32767.
        EXPECT_GE(static_cast<unsigned long>(SendMessageW(window, EM_GETLIMITTEXT, 0, 0)),
                  0x7FFFFFFEul);
        break;
      case ControlKind::kLabel:
        EXPECT_EQ(ClassOf(window), L"QuorvaneLabel");
        break;
      case ControlKind::kGroupBox:
        EXPECT_EQ(ClassOf(window), L"Button");
        EXPECT_EQ(type, BS_GROUPBOX);
        EXPECT_FALSE(style & WS_TABSTOP);
        break;
      case ControlKind::kPushButton:
        EXPECT_EQ(ClassOf(window), L"Button");
        EXPECT_EQ(type, BS_PUSHBUTTON);  // not BS_DEFPUSHBUTTON: Enter does not press it
        EXPECT_TRUE(style & WS_TABSTOP);
        break;
      case ControlKind::kRadioButton:
        EXPECT_EQ(ClassOf(window), L"Button");
        EXPECT_EQ(type, BS_AUTORADIOBUTTON);
        EXPECT_TRUE(style & WS_TABSTOP);
        // With no WS_GROUP, an auto radio button's group is its siblings under the same parent, so
        // the group box holding the options bounds each group.
        EXPECT_FALSE(style & WS_GROUP);
        break;
      // The continue skips the font check at the end of the loop for these two kinds.
      case ControlKind::kPictureBox:
      case ControlKind::kTransparentLabel:
        EXPECT_FALSE(style & WS_TABSTOP);
        continue;  // their own engineer's kinds: the font is theirs to answer for
    }
    // Every other kind must carry the stock GUI font.
    EXPECT_EQ(SendMessageW(window, WM_GETFONT, 0, 0), font);
  }
}

TEST_F(MainFormTest, SiblingsLieInTheListsDrawingOrder) {
  // The empty optional stands for the form itself, whose direct children are compared like each
  // group box's.
  for (const std::optional<Control> container :
       {std::optional<Control>{}, std::optional<Control>{分组框1}, std::optional<Control>{分组框2},
        std::optional<Control>{分组框3}, std::optional<Control>{分组框4}}) {
    std::vector<Control> expected;
    for (const ControlSpec& control : kControlList) {
      if (control.container == container) {
        expected.push_back(control.id);
      }
    }
    std::vector<Control> actual;
    HWND parent = container ? Window(*container) : form_.handle();
    // GW_CHILD gives the top child of the z-order and GW_HWNDNEXT walks down, so actual lists the
    // siblings from top to bottom.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      actual.push_back(*form_.ControlOf(child));
    }
    EXPECT_EQ(actual, expected);
  }
}

TEST_F(MainFormTest, ShownTheWindowFocusesEditBox1WithNoOptionSelected) {
  ShowForm();
  EXPECT_TRUE(IsWindowVisible(form_.handle()));
  EXPECT_EQ(Focused(), 编辑框1);
  for (const ControlSpec& control : kControlList) {
    if (control.kind == ControlKind::kRadioButton) {
      EXPECT_FALSE(Checked(control.id)) << control.name;
    }
  }
}

// Clicking 单选框2 after 单选框1 clears 1, while 3 and 5, clicked in between in other groups, stay set;
// PumpMessages delivers any notifications the clicks posted before the checks.
TEST_F(MainFormTest, AClickedOptionClearsOnlyTheOtherOptionOfItsGroup) {
  ShowForm();
  SendMessageW(Window(单选框1), BM_CLICK, 0, 0);
  SendMessageW(Window(单选框3), BM_CLICK, 0, 0);
  SendMessageW(Window(单选框5), BM_CLICK, 0, 0);
  SendMessageW(Window(单选框2), BM_CLICK, 0, 0);
  PumpMessages();
  EXPECT_FALSE(Checked(单选框1));
  EXPECT_TRUE(Checked(单选框2));
  EXPECT_TRUE(Checked(单选框3));
  EXPECT_FALSE(Checked(单选框4));
  EXPECT_TRUE(Checked(单选框5));
  EXPECT_FALSE(Checked(单选框6));
  EXPECT_FALSE(Checked(单选框7));
  EXPECT_FALSE(Checked(单选框8));
  EXPECT_EQ(events_.calculateClicks, 0);
}

// A checked option and text in 编辑框1 are not enough to report anything; only the click on 按钮1
// raises calculateClicks, and it raises it by exactly one.
TEST_F(MainFormTest, TheCalculateButtonReportsItsClickAndNothingElseDoes) {
  ShowForm();
  SendMessageW(Window(单选框5), BM_CLICK, 0, 0);
  SendMessageW(Window(编辑框1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"10"));
  PumpMessages();
  EXPECT_EQ(events_.calculateClicks, 0);
  SendMessageW(Window(按钮1), BM_CLICK, 0, 0);
  PumpMessages();
  EXPECT_EQ(events_.calculateClicks, 1);
}

TEST_F(MainFormTest, TabAndShiftTabFollowTheFocusOrderRoundTheWindow) {
  ShowForm();
  // Starting from 编辑框1, which has the focus after ShowForm, thirteen presses of Tab visit these
  // controls and wrap back to 编辑框1. Labels, group boxes and the picture box are absent, and the
  // order is not the list's drawing order.
  const std::vector<Control> expected = {编辑框2, 编辑框4, 编辑框3, 单选框1, 单选框2,
                                         单选框3, 单选框4, 按钮1,   单选框5, 单选框6,
                                         单选框7, 单选框8, 编辑框1};
  std::vector<Control> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(PressKey(vk::kTab));
    // 图片框1 is not among the expected controls, so a press that leaves no control focused shows up
    // as a mismatch.
    visited.push_back(Focused().value_or(图片框1));
  }
  EXPECT_EQ(visited, expected);
  // From 编辑框1, Shift+Tab wraps backwards to the last control of the order.
  EXPECT_TRUE(PressKey(vk::kTab, {.shift = true}));
  EXPECT_EQ(Focused(), 单选框8);
  // Moving the focus selects nothing.
  for (const Control radio :
       {单选框1, 单选框2, 单选框3, 单选框4, 单选框5, 单选框6, 单选框7, 单选框8}) {
    EXPECT_FALSE(Checked(radio));
  }
}

// Trace from 编辑框1: the first Tab skips the disabled 编辑框2 and reaches 编辑框4, the next reaches 编辑框3,
// and the third skips the four hidden or disabled options and lands on 按钮1.
TEST_F(MainFormTest, TabSkipsControlsThatAreDisabledOrHiddenNow) {
  ShowForm();
  EnableWindow(Window(编辑框2), FALSE);
  ShowWindow(Window(分组框1), SW_HIDE);  // hides 单选框1 and 单选框2 with it
  EnableWindow(Window(分组框2), FALSE);  // disables 单选框3 and 单选框4 with it
  EXPECT_TRUE(PressKey(vk::kTab));
  EXPECT_EQ(Focused(), 编辑框4);
  EXPECT_TRUE(PressKey(vk::kTab));
  EXPECT_TRUE(PressKey(vk::kTab));
  EXPECT_EQ(Focused(), 按钮1);
}

// 单选框3 is clicked first so that a change leaking into another group would show up. 单选框5 and 单选框6
// form a group of two, so Down from 6 wraps to 5 and Left from 5 wraps to 6.
TEST_F(MainFormTest, ArrowKeysOnAnOptionSelectTheOtherOptionOfItsGroup) {
  ShowForm();
  SendMessageW(Window(单选框3), BM_CLICK, 0, 0);
  SetFocus(Window(单选框5));
  PumpMessages();

  EXPECT_TRUE(PressKey(vk::kDown));
  EXPECT_EQ(Focused(), 单选框6);
  EXPECT_TRUE(Checked(单选框6));
  EXPECT_FALSE(Checked(单选框5));

  EXPECT_TRUE(PressKey(vk::kDown));
  EXPECT_EQ(Focused(), 单选框5);
  EXPECT_TRUE(Checked(单选框5));
  EXPECT_FALSE(Checked(单选框6));

  EXPECT_TRUE(PressKey(vk::kLeft));
  EXPECT_EQ(Focused(), 单选框6);
  EXPECT_TRUE(Checked(单选框6));

  // The other groups keep what they had.
  EXPECT_TRUE(Checked(单选框3));
  for (const Control radio : {单选框1, 单选框2, 单选框4, 单选框7, 单选框8}) {
    EXPECT_FALSE(Checked(radio));
  }

  // With a modifier, or away from an option, an arrow key belongs to the control.
  EXPECT_FALSE(PressKey(vk::kDown, {.shift = true}));
  EXPECT_TRUE(Checked(单选框6));
  SetFocus(Window(编辑框1));
  EXPECT_FALSE(PressKey(vk::kDown));
  EXPECT_EQ(Focused(), 编辑框1);
}

// Each key must come back unhandled and leave the focus, the window and both event counters
// untouched.
TEST_F(MainFormTest, EnterF1AndOtherModifiedKeysReachTheFocusedControl) {
  ShowForm();
  struct Case {
    const char* what;
    unsigned key;
    Modifiers held;
  };
  const Case cases[] = {
      {"Enter", vk::kReturn, {}},
      {"F1", vk::kF1, {}},
      {"Ctrl+Tab", vk::kTab, {.ctrl = true}},
      {"Ctrl+Shift+Tab", vk::kTab, {.ctrl = true, .shift = true}},
      {"Shift+Esc", vk::kEscape, {.shift = true}},
      {"Ctrl+Esc", vk::kEscape, {.ctrl = true}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(PressKey(c.key, c.held)) << c.what;
    EXPECT_EQ(Focused(), 编辑框1) << c.what;
  }
  EXPECT_TRUE(IsWindow(form_.handle()));
  EXPECT_EQ(events_.calculateClicks, 0);
  EXPECT_EQ(events_.destroyed, 0);
}

// Esc destroys the window even with the focus on an option, reports it once through events_, and
// leaves handle() null.
TEST_F(MainFormTest, EscClosesTheWindowFromAnyControl) {
  ShowForm();
  SetFocus(Window(单选框7));
  EXPECT_TRUE(PressKey(vk::kEscape));
  EXPECT_EQ(events_.destroyed, 1);
  EXPECT_EQ(form_.handle(), nullptr);
}

// The windows destroyed on this thread while it is installed, in the order their destruction
// began.
class DestructionRecorder {
 public:
  // The hook callback is static, so it reaches the instance through recorder_; only one recorder
  // may be alive on a thread at a time. The hook sees only windows of the calling thread.
  DestructionRecorder() {
    recorder_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~DestructionRecorder() {
    UnhookWindowsHookEx(hook_);
    recorder_ = nullptr;
  }
  DestructionRecorder(const DestructionRecorder&) = delete;
  DestructionRecorder& operator=(const DestructionRecorder&) = delete;

  // False when SetWindowsHookExW failed, in which case nothing is recorded.
  bool installed() const { return hook_ != nullptr; }
  const std::vector<HWND>& destroyed() const { return destroyed_; }

 private:
  // HCBT_DESTROYWND arrives before the window in wParam is destroyed, so the vector keeps the
  // order in which destruction began.
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND && recorder_ != nullptr) {
      recorder_->destroyed_.push_back(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline DestructionRecorder* recorder_ = nullptr;
  HHOOK hook_ = nullptr;
  std::vector<HWND> destroyed_;
};

// The control handles are collected before the reset, because a destroyed form hands out no
// control windows. The recorder is installed after Build, so only windows destroyed by the form's
// destructor are recorded. The window must come first, and events.destroyed stays 0 because
// destruction through the destructor reports nothing.
TEST(MainFormTeardownTest, TheWindowGoesFirstTakingItsControlsWithItAndReportsNothing) {
  INITCOMMONCONTROLSEX commonControls{sizeof(commonControls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&commonControls);
  RecordingEvents events;
  auto form = std::make_unique<MainForm>(events);
  ASSERT_TRUE(form->Build(GetModuleHandleW(nullptr)));
  HWND window = form->handle();
  std::vector<HWND> controls;
  for (const ControlSpec& control : kControlList) {
    controls.push_back(form->ControlWindow(control.id));
  }

  DestructionRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  form.reset();
  // Not one control (a self-drawn label least of all) is destroyed while the window that holds
  // it is still whole.
  ASSERT_FALSE(recorder.destroyed().empty());
  EXPECT_EQ(recorder.destroyed().front(), window);
  EXPECT_FALSE(IsWindow(window));
  for (HWND control : controls) {
    EXPECT_FALSE(IsWindow(control));
  }
  EXPECT_EQ(events.destroyed, 0);
}

// While the window is being built, reports a click of 按钮1 to the window whenever a further
// control is made in it, as creation itself might.
class ClicksDuringBuild {
 public:
  // The hook sees every window created on this thread while the object lives, including the form
  // itself, whose null parent is skipped.
  ClicksDuringBuild() {
    self_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~ClicksDuringBuild() {
    UnhookWindowsHookEx(hook_);
    self_ = nullptr;
  }
  ClicksDuringBuild(const ClicksDuringBuild&) = delete;
  ClicksDuringBuild& operator=(const ClicksDuringBuild&) = delete;

  int reported() const { return reported_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && self_ != nullptr) {
      // For HCBT_CREATEWND, lParam points to a CBT_CREATEWNDW whose lpcs holds the creation
      // parameters of the window about to be made.
      HWND parent = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent;
      const int id = static_cast<int>(Control::按钮1);
      // GetDlgItem searches only the parent's direct children. A click is sent only once 按钮1
      // exists among the new window's siblings, and it is sent synchronously, as a real BN_CLICKED
      // notification would arrive.
      if (HWND button = parent != nullptr ? GetDlgItem(parent, id) : nullptr) {
        ++self_->reported_;
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline ClicksDuringBuild* self_ = nullptr;
  HHOOK hook_ = nullptr;
  int reported_ = 0;
};

// A reported count above zero proves that the form got at least one BN_CLICKED for 按钮1 while later
// controls were still being made; calculateClicks must still be 0. The block removes the hook
// before the same message is sent to the finished form, which must then report it.
TEST(MainFormBuildTest, NoHandlerRunsWhileTheWindowIsBuilt) {
  INITCOMMONCONTROLSEX commonControls{sizeof(commonControls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&commonControls);
  RecordingEvents events;
  MainForm form(events);
  {
    ClicksDuringBuild clicks;
    ASSERT_TRUE(form.Build(GetModuleHandleW(nullptr)));
    ASSERT_GT(clicks.reported(), 0);
  }
  EXPECT_EQ(events.calculateClicks, 0);
  // Built, the window reports the same click.
  const int id = static_cast<int>(Control::按钮1);
  SendMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(form.ControlWindow(Control::按钮1)));
  EXPECT_EQ(events.calculateClicks, 1);
}

// The handles are captured before WM_CLOSE, so that a stale handle can be looked up afterwards.
// controls[i] pairs with kControlList[i] because both come from the same walk over the list.
TEST_F(MainFormTest, OnceDestroyedTheWindowHandsOutNoControl) {
  ShowForm();
  std::vector<HWND> controls;
  for (const ControlSpec& control : kControlList) {
    controls.push_back(Window(control.id));
  }
  SendMessageW(form_.handle(), WM_CLOSE, 0, 0);
  ASSERT_EQ(events_.destroyed, 1);
  for (std::size_t i = 0; i < kControlCount; ++i) {
    SCOPED_TRACE(std::string(kControlList[i].name));
    EXPECT_EQ(Window(kControlList[i].id), nullptr);
    EXPECT_EQ(form_.ControlOf(controls[i]), std::nullopt);
  }
  EXPECT_TRUE(form_.CurrentFocusOrder().empty());
}

TEST_F(MainFormTest, WindowsOfItsClassesMadeWithoutAnObjectAreLeftToTheSystem) {
  // A window made of the program's classes by anyone else carries no create parameters: it must
  // neither crash the window procedure nor reach the form.
  for (const wchar_t* className : {L"QuorvaneMainForm", L"QuorvaneLabel", L"QuorvanePictureBox",
                                   L"QuorvaneTransparentLabel"}) {
    SCOPED_TRACE(className);
    // The stray windows are top-level with a null creation parameter. Each must keep its title and
    // close normally through WM_CLOSE, with no destruction reported and the real form left alive.
    HWND stray = CreateWindowExW(0, className, L"stray", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(WindowText(stray), L"stray");
    SendMessageW(stray, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(stray));
  }
  EXPECT_EQ(events_.destroyed, 0);
  EXPECT_TRUE(IsWindow(form_.handle()));
}

// Brushes are made until creation fails or 200000 exist, so that the picture box's own brush
// cannot be made. They are all deleted before any ASSERT, because a failing ASSERT returns at once
// and would leave the process without GDI handles for the tests after it.
TEST(PictureBoxCreationTest, NoBoxIsMadeWhenItsBackgroundBrushCannotBe) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  // Exhausts the process's GDI handles, so that the box's brush cannot be made.
  std::vector<HBRUSH> brushes;
  while (brushes.size() < 200000) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    if (brush == nullptr) {
      break;
    }
    brushes.push_back(brush);
  }
  const bool exhausted = brushes.size() < 200000;
  PictureBox box;
  const bool created = box.Create(GetModuleHandleW(nullptr), parent, 7, Bounds{0, 0, 120, 128},
                                  PictureDisplayMode::kFitCentred);
  for (HBRUSH brush : brushes) {
    DeleteObject(brush);
  }
  // If the platform never refused a brush, the test cannot show anything, so it fails instead of
  // passing.
  ASSERT_TRUE(exhausted) << "the platform gave 200000 brushes";
  EXPECT_FALSE(created);
  EXPECT_EQ(box.handle(), nullptr);
  DestroyWindow(parent);
}

TEST_F(MainFormTest, KeysForOtherWindowsAreLeftAlone) {
  ShowForm();
  HWND other = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  // The MSG fields are hwnd, message, wParam, lParam (a repeat count of 1), time and pt. Addressed
  // to another window, neither Tab nor Esc may be handled or close the form.
  const MSG tab{other, WM_KEYDOWN, VK_TAB, 1, 0, {}};
  const MSG esc{other, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  EXPECT_FALSE(form_.HandleKeyboardStep(tab));
  EXPECT_FALSE(form_.HandleKeyboardStep(esc));
  EXPECT_TRUE(IsWindow(form_.handle()));
  DestroyWindow(other);
}

class FocusMemoryTest : public MainFormFixture {
 protected:
  void SetUp() override {
    MainFormFixture::SetUp();
    // A second top-level window gives the form something to lose activation to.
    other_ = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override { DestroyWindow(other_); }

  // Each step pumps messages so that the activation changes, and the form's handling of them, are
  // complete before the active window is asserted.
  void ActivateOtherWindowAndComeBack() {
    ShowWindow(other_, SW_SHOW);
    SetForegroundWindow(other_);
    PumpMessages();
    ASSERT_EQ(GetActiveWindow(), other_);
    SetForegroundWindow(form_.handle());
    PumpMessages();
    ASSERT_EQ(GetActiveWindow(), form_.handle());
  }

  HWND other_ = nullptr;
};

TEST_F(FocusMemoryTest, TheControlFocusedAtDeactivationGetsTheFocusBack) {
  ShowForm();
  SetFocus(Window(编辑框3));
  ActivateOtherWindowAndComeBack();
  EXPECT_EQ(Focused(), 编辑框3);
}

TEST_F(FocusMemoryTest, MinimisedAndRestoredTheWindowFocusesTheSameControl) {
  ShowForm();
  SetFocus(Window(编辑框4));
  ShowWindow(form_.handle(), SW_MINIMIZE);
  PumpMessages();
  ShowWindow(form_.handle(), SW_RESTORE);
  SetForegroundWindow(form_.handle());
  PumpMessages();
  EXPECT_EQ(Focused(), 编辑框4);
}

// 单选框6 is disabled while the form is inactive, so the remembered control cannot take the focus
// back and the first control of the order, 编辑框1, gets it instead.
TEST_F(FocusMemoryTest, ARememberedControlThatCannotTakeTheFocusGivesWayToTheFirst) {
  ShowForm();
  SetFocus(Window(单选框6));
  ShowWindow(other_, SW_SHOW);
  SetForegroundWindow(other_);
  PumpMessages();
  EnableWindow(Window(单选框6), FALSE);
  SetForegroundWindow(form_.handle());
  PumpMessages();
  EXPECT_EQ(Focused(), 编辑框1);
}

// A white 100 x 80 bitmap selected into a memory device context, for controls to paint into.
class MemoryCanvas {
 public:
  // The bitmap is compatible with the screen DC, not with the memory DC, so that it has the
  // screen's colour depth rather than one bit per pixel.
  MemoryCanvas() {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 100, 80);
    ReleaseDC(nullptr, screen);
    previous_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  // The original object is selected back before the bitmap is deleted, because a bitmap still
  // selected into a DC cannot be deleted.
  ~MemoryCanvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;

  // White makes any pixel a control leaves untouched readable as RGB(255, 255, 255).
  void Clear() {
    const RECT all{0, 0, 100, 80};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

TEST_F(MainFormTest, LabelsAndGroupBoxesFillTheirOwnBackground) {
  ShowForm();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  MemoryCanvas canvas;

  // 标签4 "单价：" is 34 by 33: the face colour all over, and the text one line high, centred
  // vertically, starting at the left edge.
  SendMessageW(Window(标签4), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
  int firstInkRow = -1;
  int lastInkRow = -1;
  // 34, one past the label's last column, means no ink has been found yet.
  int firstInkColumn = 34;
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < 34; ++x) {
      if (canvas.At(x, y) != face) {
        firstInkRow = firstInkRow < 0 ? y : firstInkRow;
        lastInkRow = y;
        firstInkColumn = std::min(firstInkColumn, x);
      }
    }
  }
  ASSERT_GE(firstInkRow, 0) << "no text drawn";
  EXPECT_GT(lastInkRow - firstInkRow, 4);
  EXPECT_GT(firstInkRow, 4);
  EXPECT_LT(lastInkRow, 33 - 5);
  // For a label 33 rows high, firstInkRow + lastInkRow is 32 when the ink is exactly centred; a
  // sum between 27 and 37 passes.
  EXPECT_LT(std::abs((firstInkRow + lastInkRow) - 32), 6);  // centred within a few pixels
  EXPECT_LT(firstInkColumn, 4);
  // The label is 34 wide, so column 50 lies outside it and must still be white.
  EXPECT_EQ(canvas.At(50, 10), RGB(255, 255, 255));  // nothing beyond its rectangle

  // A group box paints its inside with the face colour when it is erased.
  canvas.Clear();
  // A nonzero result from WM_ERASEBKGND says that the box erased the background itself.
  EXPECT_NE(SendMessageW(Window(分组框1), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0),
            0);
  EXPECT_EQ(canvas.At(40, 40), face);
  // (84, 63) must get the face colour while (85, 64) stays white, which keeps the fill within the
  // box's own rectangle.
  EXPECT_EQ(canvas.At(84, 63), face);
  EXPECT_EQ(canvas.At(85, 64), RGB(255, 255, 255));
}

}  // namespace
}  // namespace quorvane::ui
