// The layout of kova.exe's own forms on a real desktop, in both languages
// (Windows build only): the main window, the stop form in each state, the
// log window and the options dialog lie on the desktop, keep their
// controls inside their client areas and fit their captions.

#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include "app/win/log_window.h"
#include "app/win/main_window.h"
#include "app/win/options_dialog.h"
#include "app/win/shell_messages.h"
#include "app/win/stop_form.h"
#include "engine/messages.h"
#include "platform/platform.h"
#include "util/settings_file.h"
#include "win_desktop_driver.h"
#include "win_layout_check.h"

namespace kova::win {
namespace {

using testing::DesktopDriver;
using testing::layoutProblems;

// Checks the app's own forms on the real desktop: the stop form in each run state, the log window,
// the options dialog and the main window must lie on the desktop, keep their controls inside their
// client areas and fit their captions. The parameterized fixture runs each of these tests once per
// language. A scope object sets the language at the start of a test and restores the previous
// language when the test ends, so one test's language does not carry into the next. The options
// dialog and the main window block the test thread while they run, so a DesktopDriver callback
// finds the window, records its layout problems and closes it, and the results are checked after
// the driver finishes. A separate test builds a small window by hand to confirm that
// layoutProblems reports a caption that is too wide and a child that lies outside its parent.
class LanguageScope {
 public:
  explicit LanguageScope(Language l) : saved_(language()) { setLanguage(l); }
  ~LanguageScope() { setLanguage(saved_); }

 private:
  Language saved_;
};

// Each problem ends with a newline, so an empty list gives "" and a failed EXPECT_EQ prints every
// problem.
std::string joined(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  return all;
}

class DesktopFormLayout : public ::testing::TestWithParam<Language> {};

TEST_P(DesktopFormLayout, StopFormInEveryState) {
  LanguageScope scope(GetParam());
  StopForm form([] {});
  const u16 caption = u"a_script_with_a_rather_long_name.kov";
  for (RunState state : {RunState::kPlaying, RunState::kPaused, RunState::kRecording}) {
    // The long script name makes the caption-fit check meaningful; each state is checked while the
    // form is visible.
    form.enter(state, caption, true);
    ASSERT_TRUE(IsWindowVisible(form.handle()));
    EXPECT_EQ(joined(layoutProblems(form.handle())), "") << static_cast<int>(state);
  }
  // Entering kIdle must hide the form again.
  form.enter(RunState::kIdle, caption, true);
  EXPECT_FALSE(IsWindowVisible(form.handle()));
}

TEST_P(DesktopFormLayout, LogWindow) {
  LanguageScope scope(GetParam());
  LogWindow log(100);
  log.print(u"a line the script printed");
  ASSERT_NE(log.handle(), nullptr);
  EXPECT_TRUE(IsWindowVisible(log.handle()));
  EXPECT_EQ(joined(layoutProblems(log.handle())), "");
}

TEST_P(DesktopFormLayout, OptionsDialog) {
  LanguageScope scope(GetParam());
  wchar_t temp[MAX_PATH]{};
  GetTempPathW(MAX_PATH, temp);
  SettingsFile settings(hostPlatform(), u16(reinterpret_cast<const char16_t*>(temp)), u"kova-layout.exe");
  settings.setPerUser(false);
  std::vector<std::string> found;
  DesktopDriver driver([&](DesktopDriver& d) {
    HWND dialog =
        d.waitFor([](HWND h) { return testing::classOf(h) == u"TFSETSET.UNICODECLASS"; }, "options dialog");
    found = layoutProblems(dialog);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    d.waitGone(dialog, "options dialog");
  });
  // This call blocks until the driver posts IDCANCEL, so the layout checks can only be made after
  // it returns.
  runOptionsDialog(nullptr, settings, [] {});
  driver.finish();
  EXPECT_EQ(driver.problems(), std::vector<std::string>{});
  EXPECT_EQ(joined(found), "");
  DeleteFileW(reinterpret_cast<const wchar_t*>(settings.resolve(u"").c_str()));
}

// The check itself finds what it is meant to find.
TEST(DesktopLayoutCheck, FindsCaptionsThatDoNotFitAndControlsOutside) {
  HWND top = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(top, nullptr);
  HWND fits = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE, 4, 4, 60, 24, top, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  // With a known font, "OK" fits easily in a 60 by 24 button, so the window must report no
  // problems at this point.
  SendMessageW(fits, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  EXPECT_EQ(joined(layoutProblems(top)), "");
  HWND narrow = CreateWindowExW(0, L"BUTTON", L"A caption far too long", WS_CHILD | WS_VISIBLE, 4, 40, 40, 24,
                                top, nullptr, GetModuleHandleW(nullptr), nullptr);
  // This child runs from x 180 to 240 and from y 80 to 104, which is past the 200 by 100 popup, so
  // it lies outside the client area.
  CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE, 180, 80, 60, 24, top, nullptr,
                  GetModuleHandleW(nullptr), nullptr);
  SendMessageW(narrow, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  const std::vector<std::string> problems = layoutProblems(top);
  // Exactly two problems are expected, the caption problem first and the outside child second.
  ASSERT_EQ(problems.size(), 2u) << joined(problems);
  EXPECT_NE(problems[0].find("does not fit its caption"), std::string::npos);
  EXPECT_NE(problems[1].find("outside its parent's client area"), std::string::npos);
  DestroyWindow(top);
}

// The main window in the mode that starts it hidden and idle, shown for
// the check by the driver.
TEST_P(DesktopFormLayout, MainWindow) {
  LanguageScope scope(GetParam());
  shell::StartOptions options;
  options.embedded = true;
  MainWindow window(hostPlatform(), options);
  std::vector<std::string> found;
  DesktopDriver driver([&](DesktopDriver& d) {
    HWND main = nullptr;
    // The loop polls up to 400 times at 50 ms, about 20 seconds. Only a window of this class owned
    // by the driver's UI thread is accepted.
    for (int i = 0; i < 400 && !main; ++i, Sleep(50)) {
      HWND h = FindWindowW(kMainWindowClass, nullptr);
      if (h && GetWindowThreadProcessId(h, nullptr) == d.uiThread()) main = h;
    }
    d.check(main != nullptr, "no main window appeared");
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The window is placed 100 px inside the work area so the desktop check sees it there;
    // SWP_NOSIZE keeps its own size.
    SetWindowPos(main, nullptr, work.left + 100, work.top + 100, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The embedded mode starts the window hidden, so it has to be shown without activation before
    // its layout can be checked.
    ShowWindow(main, SW_SHOWNOACTIVATE);
    found = layoutProblems(main);
    // Closing the window lets window.run() return on the test thread.
    PostMessageW(main, WM_CLOSE, 0, 0);
  });
  window.run();
  driver.finish();
  EXPECT_EQ(driver.problems(), std::vector<std::string>{});
  EXPECT_EQ(joined(found), "");
}

// Named Desktop/... so that the desktop run (filter Desktop*) takes it.
INSTANTIATE_TEST_SUITE_P(Desktop, DesktopFormLayout, ::testing::Values(Language::English, Language::Japanese),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           return info.param == Language::English ? std::string("English")
                                                                  : std::string("Japanese");
                         });

}  // namespace
}  // namespace kova::win

#endif  // _WIN32
