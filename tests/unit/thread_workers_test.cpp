// THREAD workers inside one engine: sixteen at once next to the main
// script, sharing its globals, each worker's PRINT and error shown on the
// main thread, the run ending only after every worker. Under the
// ThreadSanitizer preset these runs are the data-race check of the worker
// code.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "script_test_support.h"

namespace kova {
namespace {

using testing::RecordingHost;

// Sixteen workers fill their own elements of a global array and print; the
// main script waits for all of them and sums.
const char* const kSixteen =
    "PUBLIC results[16]\n"
    "HASHTBL h\n"
    "h[\"k\"] = 1\n"
    "FOR i = 0 TO 15\n"
    "  THREAD work(i, h)\n"
    "NEXT\n"
    "FOR n = 0 TO 15\n"
    "  FOR k = 1 TO 2000\n"
    "    IF results[n] <> 0 THEN BREAK\n"
    "    SLEEP(0.005)\n"
    "  NEXT\n"
    "NEXT\n"
    "total = 0\n"
    "FOR n = 0 TO 15\n"
    "  total = total + results[n]\n"
    "NEXT\n"
    "PRINT \"total \" + total + \" \" + h[\"k\"]\n"
    "PROCEDURE work(n, t[])\n"
    "  s = 0\n"
    "  FOR j = 1 TO 200\n"
    "    s = s + j\n"
    "  NEXT\n"
    "  t[\"k\"] = n + 100\n"
    "  PRINT \"worker \" + n\n"
    "  results[n] = s + t[\"k\"]\n"
    "FEND\n";

TEST(ThreadWorkers, SixteenWorkersShareGlobalsAndPrintOnTheMainThread) {
  RecordingHost host;
  const std::thread::id mainThread = std::this_thread::get_id();
  bool printedElsewhere = false;
  host.onPrint = [&](const u16&) { printedElsewhere = printedElsewhere || std::this_thread::get_id() != mainThread; };
  const testing::RunResult r = testing::runScript({{"main.kov", kSixteen}}, {}, Language::English, &host);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(printedElsewhere);
  ASSERT_EQ(r.printed.size(), 17u);
  // 16 x 20200 plus 0..15; the main script's table is its own.
  EXPECT_EQ(r.printed.back(), "total 323320 1");
  std::vector<std::string> workers(r.printed.begin(), r.printed.end() - 1);
  std::sort(workers.begin(), workers.end());
  EXPECT_EQ(std::unique(workers.begin(), workers.end()), workers.end());
}

TEST(ThreadWorkers, TheRunEndsAfterEveryWorkerAndAWorkersErrorStopsIt) {
  // The main script returns at once; the spinning worker is stopped by the
  // run's end and joined (a worker left running would crash the test).
  const testing::RunResult spin = testing::runScript(
      {{"main.kov", "THREAD spin()\nPROCEDURE spin()\n  WHILE TRUE\n    SLEEP(0.001)\n  WEND\nFEND\n"}});
  EXPECT_EQ(spin.exitCode, 0);
  EXPECT_TRUE(spin.errors.empty());

  const testing::RunResult broken = testing::runScript(
      {{"main.kov",
        "THREAD broken()\nFOR k = 1 TO 1000\n  SLEEP(0.005)\nNEXT\nPRINT \"not reached\"\n"
        "PROCEDURE broken()\n  x = 1 / nothingHere\nFEND\n"}},
      {}, Language::English);
  EXPECT_EQ(broken.exitCode, 1);
  ASSERT_EQ(broken.errors.size(), 1u);
  EXPECT_NE(broken.errors[0].find("NOTHINGHERE"), std::string::npos);
  EXPECT_TRUE(broken.printed.empty());
}

TEST(ThreadWorkers, TheSeventeenthIsRefusedWhileSixteenRun) {
  const testing::RunResult r = testing::runScript(
      {{"main.kov",
        "PUBLIC gate = 0\n"
        "FOR i = 1 TO 16\n  THREAD hold()\nNEXT\n"
        "TRY\n  THREAD hold()\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n"
        "gate = 1\n"
        "PROCEDURE hold()\n  WHILE gate = 0\n    SLEEP(0.001)\n  WEND\nFEND\n"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.printed, std::vector<std::string>{"Error: It exceeded maximum Thread number =16"});
}

}  // namespace
}  // namespace kova
