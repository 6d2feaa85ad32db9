// SETHOTKEY's table over a recording hotkey system: one registration per
// key combination, replaced in place, removed by an empty name, refused
// registrations leaving the entry free, everything unregistered at the
// end of the run.

#include "automation/script_hotkeys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "script_test_support.h"

namespace kova::automation {
namespace {

struct RecordingHotkeys : HotkeySystem {
  std::map<int32_t, std::function<void()>> live;
  int registrations = 0;
  bool refuse = false;
  bool registerHotkey(int32_t id, uint32_t, uint32_t, std::function<void()> onPress) override {
    if (refuse) return false;
    ++registrations;
    EXPECT_EQ(live.count(id), 0u) << "registered twice: " << id;
    live[id] = std::move(onPress);
    return true;
  }
  void unregisterHotkey(int32_t id) override { live.erase(id); }
};

TEST(ScriptHotkeys, OneRegistrationPerCombinationReplacedRemovedAndDroppedWithTheRun) {
  RecordingHotkeys system;
  std::string ran;
  const auto record = [&](const HotkeyEntry& e) { ran += toUtf8(e.procedure) + " " + std::to_string(e.vk) + ";"; };
  {
    ScriptHotkeys table(system);
    const size_t a = table.take(120, 2);
    ASSERT_TRUE(table.assign(a, u"ONKEY", u"", record));
    const size_t b = table.take(121, 0);
    ASSERT_TRUE(table.assign(b, u"OTHER", u"", record));
    // The same combination again: the same entry, registered once.
    EXPECT_EQ(table.take(120, 2), a);
    ASSERT_TRUE(table.assign(a, u"SECOND", u"", record));
    EXPECT_EQ(system.live.size(), 2u);
    system.live[static_cast<int32_t>(a)]();
    EXPECT_EQ(ran, "SECOND 120;");
    // An empty name only removes: the entry is free and unregistered.
    EXPECT_EQ(table.take(121, 0), b);
    EXPECT_EQ(system.live.count(static_cast<int32_t>(b)), 0u);
    EXPECT_TRUE(table.entries()[b].procedure.empty());
    // A refused registration leaves the entry free.
    system.refuse = true;
    const size_t c = table.take(122, 4);
    EXPECT_FALSE(table.assign(c, u"THIRD", u"", record));
    EXPECT_TRUE(table.entries()[c].procedure.empty());
    EXPECT_EQ(table.entries().size(), 3u);
  }
  // The run's end unregisters whatever is left.
  EXPECT_TRUE(system.live.empty());
}

#ifndef _WIN32
TEST(ScriptHotkeys, NotAvailableWithoutWindows) {
  const testing::RunResult r = testing::runScript(
      {{"main.kov", "TRY\n  SETHOTKEY(120, 2, \"p\")\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\nPROCEDURE p()\nFEND\n"}});
  EXPECT_EQ(r.printed, std::vector<std::string>{"SETHOTKEY: not available on this platform"});
}
#endif

}  // namespace
}  // namespace kova::automation
