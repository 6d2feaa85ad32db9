// The image built-ins in a build without a screen: a catchable "not
// available" error in both languages, and nothing of the search's state
// touched (G_IMG_X stays -999999).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_support.h"

namespace kova {
namespace {

#ifndef _WIN32
TEST(ImageBuiltins, NotAvailableOnThisPlatform) {
  const std::string script =
      "TRY\n  PRINT PEEKCOLOR(1, 2)\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n"
      "TRY\n  PRINT CHKIMG(\"x.bmp\", 0, 0, 0, 0, 0, -1)\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n"
      "TRY\n  SAVEIMG(\"x.bmp\")\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n"
      "PRINT G_IMG_X\n";
  const testing::RunResult en = testing::runScript({{"main.kov", script}}, {}, Language::English);
  EXPECT_EQ(en.printed, (std::vector<std::string>{"PEEKCOLOR: not available on this platform",
                                                  "CHKIMG: not available on this platform",
                                                  "SAVEIMG: not available on this platform", "-999999"}));
  const testing::RunResult ja = testing::runScript({{"main.kov", script}}, {}, Language::Japanese);
  ASSERT_EQ(ja.printed.size(), 4u);
  EXPECT_EQ(ja.printed[1], "CHKIMG: この環境では使えません");
}
#endif

}  // namespace
}  // namespace kova
