// The validation messages of "计算": how the box looks, what it blocks and where it leaves the
// focus.

#include <string>
#include <vector>

#include "tests/e2e/fixture.h"

namespace quorvane::e2e {
namespace {

// The ways a test closes the message box: key, mouse on its button, Escape, or Alt+F4.
enum class CloseBoxBy { kEnter, kClickOk, kEsc, kAltF4 };

// One parameterised case: the radio buttons clicked in order, the message text expected, and how
// the box is closed.
struct ValidationCase {
  const char* name;
  std::vector<Control> select;
  const wchar_t* text;
  CloseBoxBy closeBy;
};

// gtest calls this to print a parameter, so failure output shows the case name instead of raw
// bytes.
void PrintTo(const ValidationCase& c, std::ostream* out) {
  *out << c.name;
}

class Validation : public ProgramTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, ShowsOneTaskModalBoxAndLeavesTheOutputAlone) {
  ASSERT_TRUE(TypeInto(Control::编辑框1, L"10"));
  ASSERT_TRUE(TypeInto(Control::编辑框2, L"100"));
  ASSERT_TRUE(TypeInto(Control::编辑框3, L"50"));
  // Filling 编辑框4 gives a known text that the final check proves the failed calculation left
  // unchanged.
  ASSERT_TRUE(TypeInto(Control::编辑框4, L"keep"));
  for (Control radio : GetParam().select) {
    ASSERT_TRUE(Select(radio));
  }
  // The point is kept so the second click, sent while the box is open, hits the same spot on 按钮1.
  const POINT calculate = Centre(ScreenRect(Window(Control::按钮1)));
  ASSERT_TRUE(Click(calculate));
  HWND box = nullptr;
  ASSERT_TRUE(MessageBoxShows(kErrorTitle, GetParam().text, &box));

  // A second click on "计算" does not reach the disabled window. Input is handled in order: had
  // the click started a second calculation, its box would still be open once the close below
  // has closed one.
  ASSERT_TRUE(Click(calculate));
  switch (GetParam().closeBy) {
    case CloseBoxBy::kEnter:
      Key(VK_RETURN);
      break;
    case CloseBoxBy::kClickOk: {
      const MessageBoxView view = ReadMessageBox(box);
      // ReadMessageBox is called again because the box's buttons are needed here, not only its
      // text.
      ASSERT_EQ(view.visibleButtons.size(), 1u);
      ASSERT_TRUE(Click(Centre(ScreenRect(view.visibleButtons.front()))));
      break;
    }
    case CloseBoxBy::kEsc:
      Key(VK_ESCAPE);
      break;
    case CloseBoxBy::kAltF4:
      Key(VK_F4, kAlt);
      break;
  }
  // Focus is expected back on 按钮1, the control clicked to start the calculation.
  ASSERT_TRUE(BackToMainWindow(Control::按钮1));
  EXPECT_TRUE(program().IsRunning()) << "closing the box closed the program";
  // The Tab from 按钮1 to 单选框5 is processed after the second click, so no box here shows that click
  // started no second calculation.
  EXPECT_TRUE(NoMessageBoxBeforeTabTo(Control::单选框5));
  EXPECT_EQ(TextOf(Control::编辑框4), L"keep");
}

// CaseName names each instantiated test after its case's name field, e.g.
// Messages/Validation.ShowsOneTaskModalBoxAndLeavesTheOutputAlone/NoSalesLevel.
INSTANTIATE_TEST_SUITE_P(
    Messages, Validation,
    ::testing::Values(ValidationCase{"NoPlatformType", {}, L"平台类型选择错误", CloseBoxBy::kEnter},
                      ValidationCase{"NoPlatformTypeWithEverythingElse",
                                     {Control::单选框7, Control::单选框1, Control::单选框3},
                                     L"平台类型选择错误",
                                     CloseBoxBy::kClickOk},
                      ValidationCase{"NoMessageType",
                                     {Control::单选框5},
                                     L"短信类型选择错误",
                                     CloseBoxBy::kClickOk},
                      ValidationCase{"NoSalesLevel",
                                     {Control::单选框5, Control::单选框7},
                                     L"销售类型选择错误",
                                     CloseBoxBy::kEsc},
                      ValidationCase{"NoSalesLevelUnderSiDa",
                                     {Control::单选框6, Control::单选框3},
                                     L"销售类型选择错误",
                                     CloseBoxBy::kEnter},
                      ValidationCase{"NoCustomerTypeUnderS1S3",
                                     {Control::单选框5, Control::单选框8, Control::单选框1},
                                     L"客户类型选择错误",
                                     CloseBoxBy::kClickOk},
                      ValidationCase{"NoCustomerTypeUnderS4S7",
                                     {Control::单选框5, Control::单选框7, Control::单选框2},
                                     L"客户类型选择错误",
                                     CloseBoxBy::kEnter},
                      ValidationCase{"NoCustomerTypeUnderSiDaS4S7",
                                     {Control::单选框6, Control::单选框2},
                                     L"客户类型选择错误",
                                     CloseBoxBy::kAltF4}),
    CaseName());

}  // namespace
}  // namespace quorvane::e2e
