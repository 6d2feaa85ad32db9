// The dialogs' windows in this process (Windows build only): the layout of
// each kind in both languages (on the desktop, controls inside, captions
// that fit), files dropped on the input box, and a stop request closing
// an open dialog.

#ifdef _WIN32

#include <windows.h>
// After windows.h, which they need.
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "automation/win/win_dialogs.h"
#include "engine/uxscr.h"
#include "script_test_support.h"
#include "win_desktop_driver.h"
#include "win_layout_check.h"

namespace kova::automation {
namespace {

using kova::testing::DesktopDriver;
using kova::testing::layoutProblems;

std::string joined(const std::vector<std::string>& problems) {
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  return all;
}

struct DialogRun {
  kova::testing::RecordingHost host;
  TUScript engine{hostPlatform(), host};
  RunContext& run = engine.runContext();
};

DialogCommon common(bool english) {
  DialogCommon c;
  c.caption = u"KOVA - test.kov";
  c.font.english = english;
  return c;
}

// Shows a dialog of `cls` through `show`, checks its layout and closes it
// with Escape; returns the problems found.
template <typename Show>
std::string layoutOf(const wchar_t* cls, Show show) {
  std::string found;
  DesktopDriver driver([&](DesktopDriver& d) {
    HWND box = d.waitFor(
        [cls](HWND h) { return kova::testing::classOf(h) == reinterpret_cast<const char16_t*>(cls); },
        "dialog");
    found = joined(layoutProblems(box));
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    d.waitGone(box, "dialog");
  });
  show();
  driver.finish();
  for (const std::string& p : driver.problems()) found += p + "\n";
  return found;
}

class DesktopDialogLayout : public ::testing::TestWithParam<bool> {};

TEST_P(DesktopDialogLayout, EveryKindFits) {
  const bool english = GetParam();
  DialogRun r;
  MessageBoxRequest box;
  box.common = common(english);
  box.text = u"A message with http://example.org/a, two lines\r\n\tand a tab mailto:x@example.org";
  box.buttons = 127;
  box.captions = english ? std::array<u16, 7>{u"Yes", u"No", u"OK", u"Cancel", u"Abort", u"Retry", u"Ignore"}
                         : std::array<u16, 7>{u"はい(&Y)", u"いいえ(&N)", u"OK",      u"キャンセル",
                                              u"中止(&A)", u"再試行(&R)", u"無視(&I)"};
  int32_t answer = 0;
  EXPECT_EQ(layoutOf(kMessageBoxClass, [&] { answer = showMessageBox(r.run, box); }), "");
  EXPECT_EQ(answer, kBtnCancel);
  // A large font and a text larger than the screen.
  box.common.font.size = 36;
  box.text = u16(200000, u'x');
  EXPECT_EQ(layoutOf(kMessageBoxClass, [&] { showMessageBox(r.run, box); }), "");

  InputBoxRequest input;
  input.common = common(english);
  input.prompt = u"A prompt that is rather longer than the edit would be on its own, to see it widen";
  input.okCaption = u"OK";
  input.cancelCaption = english ? u"Cancel" : u"キャンセル";
  EXPECT_EQ(layoutOf(kInputBoxClass, [&] { showInputBox(r.run, input); }), "");

  for (SelectKind kind : {SelectKind::kButtons, SelectKind::kCheckBoxes, SelectKind::kRadioButtons,
                          SelectKind::kComboBox, SelectKind::kList}) {
    SelectBoxRequest select;
    select.common = common(english);
    select.kind = kind;
    select.timeoutSeconds = 30;
    select.message = u"Choose what you like best from the list below";
    select.items = {u"one", u"a rather long item that makes the box wider", u"three"};
    select.okCaption = u"OK";
    SelectBoxAnswer a;
    EXPECT_EQ(layoutOf(kSelectBoxClass, [&] { a = showSelectBox(r.run, select); }), "")
        << static_cast<int>(kind);
    EXPECT_EQ(a.how, SelectBoxAnswer::How::kCancelled);
  }
  // 10,000 check boxes become a list that fits.
  SelectBoxRequest many;
  many.common = common(english);
  many.kind = SelectKind::kCheckBoxes;
  for (int i = 0; i < 10000; ++i) many.items.push_back(u"item " + toU16(i));
  many.okCaption = u"OK";
  EXPECT_EQ(layoutOf(kSelectBoxClass, [&] { showSelectBox(r.run, many); }), "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopDialogLayout, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("English") : std::string("Japanese");
                         });

// An HDROP as the shell makes it: DROPFILES and the paths, each ended by a
// zero, the list by another.
HDROP dropOf(const std::vector<std::wstring>& paths) {
  size_t chars = 1;
  for (const std::wstring& p : paths) chars += p.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const std::wstring& p : paths) {
    std::memcpy(out, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
    out += p.size() + 1;
  }
  *out = 0;
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST(DesktopDialogs, DroppedFilesReplaceThenAppend) {
  DialogRun r;
  InputBoxRequest input;
  input.common = common(true);
  input.prompt = u"Drop files";
  input.initialText = u"typed";
  input.okCaption = u"OK";
  input.cancelCaption = u"Cancel";
  DesktopDriver driver([&](DesktopDriver& d) {
    HWND box =
        d.waitFor([](HWND h) { return kova::testing::classOf(h) == u"TFINPBOX.UNICODECLASS"; }, "input box");
    PostMessageW(box, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({L"C:\\a.kov", L"C:\\my files\\b.kov"})),
                 0);
    PostMessageW(box, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({L"C:\\c.kov"})), 0);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    d.waitGone(box, "input box");
  });
  const std::optional<u16> answer = showInputBox(r.run, input);
  driver.finish();
  EXPECT_EQ(driver.problems(), std::vector<std::string>{});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(toUtf8(*answer), "C:\\a.kov \"C:\\my files\\b.kov\" C:\\c.kov");
}

// A stop request (the stop hotkey, the stop form) closes the dialog; the
// call answers as Escape would.
TEST(DesktopDialogs, AStopRequestClosesTheDialog) {
  DialogRun r;
  MessageBoxRequest box;
  box.common = common(true);
  box.text = u"Waiting for a stop";
  box.buttons = kBtnYes | kBtnNo;
  DesktopDriver driver([&](DesktopDriver& d) {
    HWND h = d.waitFor([](HWND w) { return kova::testing::classOf(w) == u"TFMSGDLG.UNICODECLASS"; }, "box");
    r.engine.stopRequest = 1;
    d.waitGone(h, "box");
  });
  const ULONGLONG started = GetTickCount64();
  EXPECT_EQ(showMessageBox(r.run, box), kBtnCancel);
  driver.finish();
  EXPECT_EQ(driver.problems(), std::vector<std::string>{});
  EXPECT_LT(GetTickCount64() - started, 20000u);
}

}  // namespace
}  // namespace kova::automation

#endif  // _WIN32
