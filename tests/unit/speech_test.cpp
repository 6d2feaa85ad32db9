// The speech built-ins' portable rules (automation/speech.h) over a fake
// speech service and a fake run: the background speaker's queue, purge and
// lifetime, the waits of a synchronous SPEAK and the stop that ends each,
// the voice's three tries, the grammar file's text and its deletion,
// RECOSTATE's turns, and recognised text reaching DICTATE. In a build
// without a speech service the built-ins report so in both languages.

#include "automation/speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "forwarding_platform.h"
#include "script_test_support.h"

namespace kova::automation {
namespace {

using namespace std::chrono_literals;

// Polls `done` for up to five seconds; a test never hangs on a thread.
bool eventually(const std::function<bool()>& done) {
  // The deadline is fixed once, before the first poll, and each poll sleeps a millisecond, so a
  // condition that never comes true costs at most about five seconds and then reports false for
  // the ASSERT to catch.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A one-shot latch: once opened it stays open, so every later wait() returns at once, and
// notify_all releases every thread already waiting.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> held(lock_);
    // The predicate form covers both spurious wakeups and an open() that happened before wait()
    // was called.
    changed_.wait(held, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// --- Fakes ----------------------------------------------------------------------

struct Spoken {
  u16 text;
  uint32_t flags;
  bool operator==(const Spoken&) const = default;
};

// Records every text and flag pair handed to it; after each speak, waitUntilDone answers "not
// done" busyWaits times and then "done". For example, busyWaits = 3 gives false, false, false,
// true: four waits.
class FakeVoice final : public Voice {
 public:
  SpeechResult speak(const u16& text, uint32_t flags) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      spoken_.push_back({text, flags});
      // The busy count is reset on every speak, so the configured number of "not done" answers
      // applies to each text separately.
      busy_ = busyWaits;
    }
    // The gate is waited on after the lock is released, so other threads can still read spoken()
    // and waits() while the caller is held inside this text.
    if (!blockOn.empty() && text == blockOn) gate.wait();
    return refuse ? SpeechResult::failed(u"refused") : SpeechResult{};
  }
  bool waitUntilDone(uint32_t ms) override {
    // The hook runs before the lock is taken, so it may call spoken() or waits() without
    // deadlocking on the non-recursive mutex.
    if (onWait) onWait();
    std::lock_guard<std::mutex> guard(lock_);
    waits_.push_back(ms);
    // neverDone outranks the busy count, but the wait is still recorded first, so tests can count
    // waits that never finish.
    if (neverDone) return false;
    if (busy_ == 0) return true;
    --busy_;
    return false;
  }
  std::vector<Spoken> spoken() {
    std::lock_guard<std::mutex> guard(lock_);
    return spoken_;
  }
  std::vector<uint32_t> waits() {
    std::lock_guard<std::mutex> guard(lock_);
    return waits_;
  }
  // Set before the voice is used.
  u16 blockOn;  // speak() of this text waits for the gate
  Gate gate;
  int busyWaits = 0;  // waits answered "not done" after each speak
  std::atomic<bool> neverDone{false};
  bool refuse = false;
  std::function<void()> onWait;

 private:
  std::mutex lock_;
  std::vector<Spoken> spoken_;
  std::vector<uint32_t> waits_;
  int busy_ = 0;
};

// Logs each recognizer call in order and copies the grammar file's bytes at load time, because the
// code under test deletes the file afterwards.
class FakeRecognizer final : public Recognizer {
 public:
  explicit FakeRecognizer(std::function<void(const u16&)> callback) : callback_(std::move(callback)) {}
  SpeechResult switchOff() override { return log("off"); }
  SpeechResult dictationOn() override { return log("dictation"); }
  SpeechResult loadGrammar(const u16& path) override {
    loadedPath = path;
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    // A file that cannot be opened leaves fileAtLoad empty rather than failing.
    fileAtLoad.assign(std::istreambuf_iterator<char>(in), {});
    log("load");
    // onLoad runs inside loadGrammar, before any block on the gate, so a test can make a nested
    // call from within a running load.
    if (onLoad) onLoad();
    if (blockLoad) loadGate.wait();
    // An empty loadFailure means success; any other text becomes the failure message.
    return loadFailure.empty() ? SpeechResult{} : SpeechResult::failed(loadFailure);
  }
  SpeechResult activateRules() override { return log("activate"); }

  // Invokes the callback supplied by the code under test on the calling thread; tests call this
  // from the message pump hook.
  void deliver(const u16& text) { callback_(text); }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }

  u16 loadedPath;
  std::string fileAtLoad;
  u16 loadFailure;
  bool blockLoad = false;
  Gate loadGate;
  std::function<void()> onLoad;

 private:
  SpeechResult log(const char* call) {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back(call);
    return {};
  }
  std::function<void(const u16&)> callback_;
  std::mutex lock_;
  std::vector<std::string> calls_;
};

class FakeSpeechSystem final : public SpeechSystem {
 public:
  class Membership final : public ServiceMembership {
   public:
    // Records the thread that enters and later leaves the service, so a test can check that both
    // happen on the same thread.
    explicit Membership(FakeSpeechSystem& s) : s_(s) {
      s_.enteredOn = std::this_thread::get_id();
      ++s_.entered;
    }
    ~Membership() override {
      s_.leftOn = std::this_thread::get_id();
      ++s_.left;
    }

   private:
    FakeSpeechSystem& s_;
  };

  std::shared_ptr<Voice> createVoice() override {
    ++voicesAsked;
    // With voiceFailures = 1, the first request returns null and the second returns the voice;
    // with -1, every request fails.
    if (voiceFailures < 0 || voicesAsked <= voiceFailures) return nullptr;
    // Every successful request hands out the same shared voice, so recordings collect across all
    // speakers.
    return voice;
  }
  std::unique_ptr<ServiceMembership> enterSpeakerThread() override {
    return std::make_unique<Membership>(*this);
  }
  std::unique_ptr<Recognizer> createRecognizer(std::function<void(const u16&)> onRecognised,
                                               SpeechResult& result) override {
    ++recognizersAsked;
    // The attempt is counted even when it fails, which lets a test see that a later call tries
    // again.
    if (!connectFailure.empty()) {
      result = SpeechResult::failed(connectFailure);
      return nullptr;
    }
    auto r = std::make_unique<FakeRecognizer>(std::move(onRecognised));
    // Ownership goes to the caller; only a raw pointer is kept here, atomic because test threads
    // read it while others create it.
    recognizer = r.get();
    // prepare runs before the recognizer is returned, so its settings apply before the code under
    // test makes any call on it.
    if (prepare) prepare(*r);
    return r;
  }
  u16 temporaryFolder() override { return folder; }

  const std::shared_ptr<FakeVoice> voice = std::make_shared<FakeVoice>();
  int voiceFailures = 0;  // the first n voices fail; -1: all
  int voicesAsked = 0;
  std::atomic<int> entered{0}, left{0};
  std::thread::id enteredOn, leftOn;
  u16 connectFailure;
  int recognizersAsked = 0;
  std::atomic<FakeRecognizer*> recognizer{nullptr};
  std::function<void(FakeRecognizer&)> prepare;
  u16 folder;
};

// Sleeps are recorded and last a millisecond: waits stay fast while other
// threads still get to run.
class SpeechPlatform final : public kova::testing::ForwardingPlatform {
 public:
  // The requested duration is recorded, but the real sleep lasts only a millisecond.
  void sleepMs(uint32_t ms) override {
    {
      std::lock_guard<std::mutex> guard(lock);
      sleeps.push_back(ms);
    }
    std::this_thread::sleep_for(1ms);
  }
  size_t sleepsOf(uint32_t ms) {
    std::lock_guard<std::mutex> guard(lock);
    return size_t(std::count(sleeps.begin(), sleeps.end(), ms));
  }
  std::mutex lock;
  std::vector<uint32_t> sleeps;
};

// A run whose message pump counts its rounds (and can act at a round), and
// whose stop can be set or come after a number of rounds.
class FakeRun final : public RunContext {
 public:
  Platform& platform() override { return platform_; }
  // Each round bumps the counter, and the stop is raised once the count reaches stopAfterPumps.
  // For example, with stopAfterPumps = 3 the third round sets stop, and the stop is never cleared
  // afterwards.
  void pumpMessages(int rounds) override {
    for (int i = 0; i < rounds; ++i) {
      const int n = ++pumps;
      if (stopAfterPumps >= 0 && n >= stopAfterPumps) stop = true;
      // The hook sees the round number after the stop check, so it can act at an exact round.
      if (onPump) onPump(n);
    }
  }
  // One round of waiting counts as ten pump rounds.
  void waitPumping(int rounds) override { pumpMessages(rounds * 10); }
  bool stopRequested() override { return stop; }
  // Both stop queries report the same flag.
  bool stopping() override { return stop; }
  std::vector<u16>& heldInputs() override { return held_; }
  RunState* automationState() override { return state_.get(); }
  RunState& adoptAutomationState(std::unique_ptr<RunState> s) override {
    state_ = std::move(s);
    return *state_;
  }
  RunState& templateCache(std::unique_ptr<RunState> (*make)()) override {
    // The cache is built on the first call only; later calls return it whatever make is passed.
    if (!cache_) cache_ = make();
    return *cache_;
  }
  u16 readSetting(const u16& section, const u16& key) override {
    // Only SET/VoiceMode is answered. The default empty value makes voiceModeFlags give 1, which
    // is the flag value the queued texts are spoken with below.
    return section == u"SET" && key == u"VoiceMode" ? voiceMode : u16();
  }
  // The remaining overrides are inert answers that the speech code does not depend on in these
  // tests.
  void unregisterHotkeysForKey(int32_t) override {}
  void reregisterHotkeys() override {}
  bool oldBusyOption() override { return false; }
  uint64_t mainThreadId() override { return 0; }
  bool takeStickyButton(uint32_t) override { return false; }
  int32_t statementElapsedMs() override { return 0; }

  SpeechPlatform& fakePlatform() { return platform_; }

  std::atomic<int> pumps{0};
  std::atomic<bool> stop{false};
  std::atomic<int> stopAfterPumps{-1};
  std::function<void(int)> onPump;  // set before the run is used
  u16 voiceMode;

 private:
  SpeechPlatform platform_;
  std::vector<u16> held_;
  std::unique_ptr<RunState> state_, cache_;
};

class SpeechFixture : public ::testing::Test {
 protected:
  void SetUp() override { system.folder = temp.widePath(""); }
  void TearDown() override {
    // A speaker still inside the voice is let go before the state ends.
    system.voice->gate.open();
    // The recognizer is null when no test step created one.
    if (system.recognizer) system.recognizer.load()->loadGate.open();
  }

  SpeakOutcome say(const u16& text, bool queued = false, bool purge = false) {
    return speak(run, state, text, queued, purge);
  }
  RecoOutcome reco(bool on, std::optional<std::vector<u16>> phrases = std::nullopt) {
    // The host platform is passed here rather than the run's own platform.
    return recoState(run, state, kova::hostPlatform(), on, phrases);
  }
  // This is false while no background speaker has been started, so tests that wait on it also wait
  // for the speaker to exist.
  bool drained() { return state.startedSpeaker() && state.startedSpeaker()->idle(); }

  kova::testing::ScriptFolder temp;  // for the grammar file
  FakeSpeechSystem system;
  FakeVoice& voice = *system.voice;
  FakeRun run;
  // Destroyed before the fakes it uses.
  SpeechState state{system, 5ms};
};

// --- The background speaker --------------------------------------------------------

TEST_F(SpeechFixture, QueuedTextsAreSpokenInOrderWithTheVoiceModeFlags) {
  // A queued text returns kDone at once, before it is spoken.
  for (const char16_t* t : {u"one", u"two", u"three"}) EXPECT_EQ(say(t, true).status, SpeakStatus::kDone);
  ASSERT_TRUE(eventually([&] { return drained() && voice.spoken().size() == 3; }));
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"one", 1}, {u"two", 1}, {u"three", 1}}));
  // All three texts share a single voice request.
  EXPECT_EQ(system.voicesAsked, 1);
}

TEST_F(SpeechFixture, PurgeDropsTheTextsNotStartedAndPurgesTheVoice) {
  // The speaker is held inside "one", so "two" and "three" are still waiting in the queue when the
  // purge arrives.
  voice.blockOn = u"one";
  say(u"one", true);
  ASSERT_TRUE(eventually([&] { return voice.spoken().size() == 1; }));
  say(u"two", true);
  say(u"three", true);
  EXPECT_FALSE(state.startedSpeaker()->idle());
  say(u"four", true, true);
  // The gate opens only after the purge, so the purge finds "one" still in the voice and the other
  // two not yet started.
  voice.gate.open();
  ASSERT_TRUE(eventually([&] { return drained() && voice.spoken().size() == 2; }));
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"one", 1}, {u"four", kSpeakAsync | kSpeakPurge}}));
}

TEST_F(SpeechFixture, SpeakWithoutArgumentsEmptiesTheQueue) {
  voice.blockOn = u"one";
  say(u"one", true);
  ASSERT_TRUE(eventually([&] { return voice.spoken().size() == 1; }));
  say(u"two", true);
  // Clearing happens while "one" is held, so only the text not yet started is dropped.
  clearSpeaking(state);
  voice.gate.open();
  ASSERT_TRUE(eventually([&] { return drained(); }));
  std::this_thread::sleep_for(30ms);  // several polls of the speaker
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"one", 1}}));
}

TEST_F(SpeechFixture, ALineWithoutTheAsyncFlagKeepsTheSpeakerBusyUntilTheVoiceIsDone) {
  // A voice mode of 0 leaves off the flag the speaker otherwise passes through; with busyWaits =
  // 3, the speaker makes four waits of 100 ms.
  run.voiceMode = u"0";
  voice.busyWaits = 3;
  std::atomic<int> busyWhileWaiting{0};
  // Counts the waits that find the speaker reporting busy.
  voice.onWait = [&] { busyWhileWaiting += state.startedSpeaker()->idle() ? 0 : 1; };
  say(u"one", true);
  ASSERT_TRUE(eventually([&] { return drained(); }));
  // Handed over asynchronously, then waited for in steps the speaker can
  // leave: four waits, the speaker busy in each.
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"one", kSpeakAsync}}));
  EXPECT_EQ(voice.waits(), (std::vector<uint32_t>{100, 100, 100, 100}));
  EXPECT_EQ(busyWhileWaiting, 4);
}

TEST_F(SpeechFixture, EndingTheRunJoinsTheSpeakerDropsItsQueueAndSilencesTheVoice) {
  run.voiceMode = u"0";
  // The voice never finishes, so the speaker stays in its wait loop; destroying the state must
  // still end it, and "later" is never spoken.
  voice.neverDone = true;
  {
    SpeechState ending(system, 5ms);
    speak(run, ending, u"long", true, false);
    speak(run, ending, u"later", true, false);
    // Two recorded waits show that the speaker is inside the waiting loop before the state is
    // destroyed.
    ASSERT_TRUE(eventually([&] { return voice.waits().size() >= 2; }));
  }
  EXPECT_EQ(system.entered, 1);
  EXPECT_EQ(system.left, 1);
  EXPECT_EQ(system.enteredOn, system.leftOn);
  // The service is entered and left on the speaker's own thread, not on the test thread.
  EXPECT_NE(system.enteredOn, std::this_thread::get_id());
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"long", kSpeakAsync}, {u"", kSpeakAsync | kSpeakPurge}}));
}

// --- SPEAK's waits -----------------------------------------------------------------

TEST_F(SpeechFixture, SynchronousSpeakWaitsForTheQueueToDrainFirst) {
  voice.blockOn = u"queued";
  say(u"queued", true);
  ASSERT_TRUE(eventually([&] { return voice.spoken().size() == 1; }));
  // The gate opens at the third pump, so the synchronous call has to wait through at least three
  // 40 ms sleeps while the queued text is held.
  run.onPump = [&](int n) {
    if (n == 3) voice.gate.open();
  };
  EXPECT_EQ(say(u"now").status, SpeakStatus::kDone);
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"queued", 1}, {u"now", 1}}));
  EXPECT_GE(run.fakePlatform().sleepsOf(40), 3u);
}

TEST_F(SpeechFixture, AStopEndsTheWaitForTheQueue) {
  voice.blockOn = u"queued";
  say(u"queued", true);
  ASSERT_TRUE(eventually([&] { return voice.spoken().size() == 1; }));
  // The stop comes while the queued text is still held, so "now" is never handed to the voice.
  run.stopAfterPumps = 3;
  EXPECT_EQ(say(u"now").status, SpeakStatus::kStopped);
  EXPECT_EQ(voice.spoken().size(), 1u);
}

TEST_F(SpeechFixture, SynchronousSpeakWaitsUntilTheVoiceIsDoneWhileMessagesArePumped) {
  run.voiceMode = u"0";
  voice.busyWaits = 2;
  EXPECT_EQ(say(u"now").status, SpeakStatus::kDone);
  // Handed over asynchronously even in the synchronous voice mode; three
  // rounds of 10 ms, 10 pumps and a 100 ms wait.
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"now", kSpeakAsync}}));
  EXPECT_EQ(voice.waits(), (std::vector<uint32_t>{100, 100, 100}));
  EXPECT_EQ(run.pumps, 30);
  EXPECT_EQ(run.fakePlatform().sleepsOf(10), 3u);
  // A synchronous text never starts the background speaker.
  EXPECT_EQ(state.startedSpeaker(), nullptr);
}

TEST_F(SpeechFixture, AStopEndsTheWaitForTheVoice) {
  voice.neverDone = true;
  // At ten pumps per round, the stop is raised during the fifth round, which gives exactly five
  // waits.
  run.stopAfterPumps = 50;
  EXPECT_EQ(say(u"now").status, SpeakStatus::kStopped);
  EXPECT_EQ(voice.waits().size(), 5u);
}

TEST_F(SpeechFixture, ATextTheVoiceRefusesIsAFailure) {
  voice.refuse = true;
  const SpeakOutcome r = say(u"<bad");
  EXPECT_EQ(r.status, SpeakStatus::kFailed);
  EXPECT_EQ(r.failure, u"refused");
  // A refused text is not waited for.
  EXPECT_TRUE(voice.waits().empty());
}

TEST(SpeechVoiceMode, AWholeNumberOrOne) {
  // Surrounding spaces are ignored and the whole unsigned 32-bit range is accepted; text, negative
  // numbers, fractions and values past the range all fall back to 1.
  EXPECT_EQ(voiceModeFlags(u""), 1u);
  EXPECT_EQ(voiceModeFlags(u"0"), 0u);
  EXPECT_EQ(voiceModeFlags(u" 9 "), 9u);
  EXPECT_EQ(voiceModeFlags(u"4294967295"), 0xFFFFFFFFu);
  for (const char16_t* bad : {u"x", u"-1", u"4294967296", u"1.5"})
    EXPECT_EQ(voiceModeFlags(bad), 1u) << toUtf8(bad);
}

TEST_F(SpeechFixture, PurgeIsAddedAsAFlag) {
  run.voiceMode = u"10";  // XML text and purge already
  say(u"a", false, true);
  // Mode 8 gives the same flags as mode 10, so adding the purge does not depend on whether the
  // mode already included it.
  run.voiceMode = u"8";
  say(u"b", false, true);
  EXPECT_EQ(voice.spoken(), (std::vector<Spoken>{{u"a", 11}, {u"b", 11}}));
}

// --- The voice's tries -----------------------------------------------------------------

TEST_F(SpeechFixture, NoVoiceAfterThreeTriesHalfASecondApart) {
  // Every voice request fails, so the call makes three tries with a 500 ms sleep between each
  // pair.
  system.voiceFailures = -1;
  EXPECT_EQ(say(u"a").status, SpeakStatus::kNoVoice);
  EXPECT_EQ(system.voicesAsked, 3);
  EXPECT_EQ(run.fakePlatform().sleeps, (std::vector<uint32_t>{500, 500}));
  EXPECT_EQ(run.pumps, 200);
  // Queued texts need the voice as well; nothing is started without one,
  // and every call tries again.
  EXPECT_EQ(say(u"b", true).status, SpeakStatus::kNoVoice);
  EXPECT_EQ(system.voicesAsked, 6);
  EXPECT_EQ(state.startedSpeaker(), nullptr);
}

TEST_F(SpeechFixture, TheVoiceMadeAtTheSecondTryIsKept) {
  // Only the first request fails; the voice from the second try is kept, so the later queued call
  // asks for none and only one 500 ms sleep is recorded.
  system.voiceFailures = 1;
  EXPECT_EQ(say(u"a").status, SpeakStatus::kDone);
  EXPECT_EQ(say(u"b", true).status, SpeakStatus::kDone);
  EXPECT_EQ(system.voicesAsked, 2);
  EXPECT_EQ(run.fakePlatform().sleepsOf(500), 1u);
}

TEST_F(SpeechFixture, AStopEndsTheTries) {
  system.voiceFailures = -1;
  // With the stop already set, the first failure ends the tries, with no sleep and no second
  // request.
  run.stop = true;
  EXPECT_EQ(say(u"a").status, SpeakStatus::kStopped);
  EXPECT_EQ(system.voicesAsked, 1);
  EXPECT_EQ(run.fakePlatform().sleepsOf(500), 0u);
}

// --- RECOSTATE ----------------------------------------------------------------------------

TEST(SpeechGrammar, TheFileTextLineByLine) {
  // The phrases are written in the given order, one P element each, and every line ends with CRLF.
  EXPECT_EQ(grammarText({u"東京", u"New York"}),
            u"<GRAMMAR>\r\n"
            u"<RULE NAME=\"request\" TOPLEVEL=\"ACTIVE\">\r\n"
            u"<L PROPNAME=\"participants\">\r\n"
            u"<P>東京</P>\r\n"
            u"<P>New York</P>\r\n"
            u"</L>\r\n"
            u"</RULE>\r\n"
            u"</GRAMMAR>\r\n");
  // &, < and > in a phrase are written as entities.
  EXPECT_NE(grammarText({u"R&D <1>"}).find(u"\r\n<P>R&amp;D &lt;1&gt;</P>\r\n"), u16::npos);
}

// Builds the expected file bytes: the FF FE byte-order mark, then each UTF-16 code unit with its
// low byte first.
std::string utf16le(const u16& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
  return bytes;
}

TEST_F(SpeechFixture, PhrasesAreLoadedFromATemporaryGrammarFileThatIsDeletedAfterwards) {
  // Phrases are trimmed and blank ones dropped, so four inputs leave two. A freshly created
  // recognizer gets no switch-off before the load.
  EXPECT_EQ(reco(true, std::vector<u16>{u" 東京 ", u"", u" \t ", u"大阪"}).status, RecoStatus::kDone);
  FakeRecognizer& r = *system.recognizer.load();
  EXPECT_EQ(r.calls(), (std::vector<std::string>{"load", "activate"}));
  // The file name is appended directly to the folder returned by temporaryFolder.
  EXPECT_EQ(r.loadedPath, system.folder + u"RECOSTATE_TMP.xml");
  EXPECT_EQ(r.fileAtLoad, utf16le(grammarText({u"東京", u"大阪"})));
  // The file has been deleted by the time the call returns, which is why the fake copies the bytes
  // at load time.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(r.loadedPath)));
}

TEST_F(SpeechFixture, AGrammarThatDoesNotLoadIsAFailureAndItsFileIsDeletedToo) {
  system.prepare = [](FakeRecognizer& r) { r.loadFailure = u"bad grammar"; };
  const RecoOutcome out = reco(true, std::vector<u16>{u"a"});
  EXPECT_EQ(out.status, RecoStatus::kFailed);
  EXPECT_EQ(out.failure, u"bad grammar");
  // A failed load is not followed by activation.
  EXPECT_EQ(system.recognizer.load()->calls(), (std::vector<std::string>{"load"}));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(system.recognizer.load()->loadedPath)));
}

TEST_F(SpeechFixture, AGrammarFileThatCannotBeWrittenIsReportedWithItsPath) {
  // The folder does not exist, so writing the file fails; the recognizer is already created at
  // that point but receives no calls.
  system.folder = temp.widePath("missing/");
  const RecoOutcome out = reco(true, std::vector<u16>{u"a"});
  EXPECT_EQ(out.status, RecoStatus::kGrammarNotWritten);
  EXPECT_EQ(out.failure, system.folder + u"RECOSTATE_TMP.xml");
  EXPECT_TRUE(system.recognizer.load()->calls().empty());
}

TEST_F(SpeechFixture, EveryCallSwitchesOffFirstAndOffAloneMakesNoRecognizer) {
  // Switching off with no recognizer creates none.
  EXPECT_EQ(reco(false).status, RecoStatus::kDone);
  EXPECT_EQ(system.recognizersAsked, 0);
  reco(true);
  reco(false);
  reco(true, std::vector<u16>{u"a"});
  EXPECT_EQ(system.recognizersAsked, 1);
  // Recognition on without phrases turns on dictation. Each later call on the existing recognizer
  // switches it off first, and a call with phrases then loads and activates them.
  EXPECT_EQ(system.recognizer.load()->calls(),
            (std::vector<std::string>{"dictation", "off", "off", "load", "activate"}));
}

TEST_F(SpeechFixture, ARecognizerThatCannotConnectIsAFailureAndIsTriedAgain) {
  // A failed connection is not kept, so the next call asks for a recognizer again.
  system.connectFailure = u"Class not registered (0x80040154)";
  const RecoOutcome out = reco(true);
  EXPECT_EQ(out.status, RecoStatus::kFailed);
  EXPECT_EQ(out.failure, u"Class not registered (0x80040154)");
  reco(true);
  EXPECT_EQ(system.recognizersAsked, 2);
}

TEST_F(SpeechFixture, CallsTakeTurnsAndAStopEndsAWaitingTurn) {
  system.prepare = [](FakeRecognizer& r) { r.blockLoad = true; };
  std::thread first([&] { reco(true, std::vector<u16>{u"a"}); });
  // The first call is now blocked inside load, holding its turn.
  ASSERT_TRUE(eventually([&] { return system.recognizer && system.recognizer.load()->calls().size() == 1; }));
  FakeRecognizer& r = *system.recognizer.load();

  std::atomic<bool> secondDone{false};
  std::thread second([&] {
    reco(false);
    secondDone = true;
  });
  // The second call waits for its turn while pumping messages, and touches the recognizer only
  // once the first call has finished.
  ASSERT_TRUE(eventually([&] { return run.pumps > 20; }));  // waiting, pumping
  EXPECT_FALSE(secondDone);
  EXPECT_EQ(r.calls(), (std::vector<std::string>{"load"}));
  r.loadGate.open();
  first.join();
  second.join();
  // The waiting switch-off runs after the first call's activation, not in between.
  EXPECT_EQ(r.calls(), (std::vector<std::string>{"load", "activate", "off"}));

  // A turn that cannot come ends with the stop.
  FakeRun stopped;
  stopped.stopAfterPumps = 5;
  SpeechState other(system);
  bool nested = false;
  ASSERT_TRUE(other.beginRecoTurn(run, nested));
  RecoOutcome out;
  std::thread third([&] { out = recoState(stopped, other, kova::hostPlatform(), true, std::nullopt); });
  third.join();
  EXPECT_EQ(out.status, RecoStatus::kStopped);
  // The turn is handed back with the nested flag that beginRecoTurn returned.
  other.endRecoTurn(nested);
}

TEST_F(SpeechFixture, ACallFromInsideARunningCallOnTheSameThreadGoesAhead) {
  // The inner result starts as kStopped, so the check below shows that the nested call really ran
  // and finished.
  RecoOutcome inner{RecoStatus::kStopped, {}};
  // The nested call runs on the same thread from inside the load, so it goes ahead instead of
  // waiting; its switch-off lands between load and activate.
  system.prepare = [&](FakeRecognizer& r) { r.onLoad = [&] { inner = reco(false); }; };
  EXPECT_EQ(reco(true, std::vector<u16>{u"a"}).status, RecoStatus::kDone);
  EXPECT_EQ(inner.status, RecoStatus::kDone);
  EXPECT_EQ(system.recognizer.load()->calls(), (std::vector<std::string>{"load", "off", "activate"}));
}

// --- DICTATE ------------------------------------------------------------------------------

TEST_F(SpeechFixture, ARecognisedPhraseReachesDictateOnceThroughTheMessagePump) {
  reco(true, std::vector<u16>{u"hello", u"goodbye"});
  run.onPump = [&](int n) {
    // The phrase arrives during the fifth pump, and the waiting dictate returns right after it.
    if (n == 5) system.recognizer.load()->deliver(u"hello");
  };
  EXPECT_EQ(dictate(run, state, true), u"hello");
  EXPECT_EQ(run.pumps, 5);
  // A text is returned only once; the next call without waiting gets an empty result.
  EXPECT_EQ(dictate(run, state, false), u"");
}

TEST_F(SpeechFixture, DictateWithoutWaitingPumpsOnceAndMayReturnNothing) {
  // Without waiting, dictate pumps exactly once and returns whatever has arrived by then.
  EXPECT_EQ(dictate(run, state, false), u"");
  EXPECT_EQ(run.pumps, 1);
  reco(true);
  run.onPump = [&](int) { system.recognizer.load()->deliver(u"now"); };
  EXPECT_EQ(dictate(run, state, false), u"now");
  // Switching recognition on forgets the last text.
  system.recognizer.load()->deliver(u"old");
  // Switching on again discards "old", and the next dictate returns the "now" delivered during its
  // single pump.
  reco(true);
  EXPECT_EQ(dictate(run, state, false), u"now");
}

TEST_F(SpeechFixture, AStopEndsTheWaitOfDictate) {
  // The stop after twenty pumps ends the wait with an empty result.
  run.stopAfterPumps = 20;
  EXPECT_EQ(dictate(run, state, true), u"");
  EXPECT_EQ(run.pumps, 20);
}

// --- The built-ins without a speech service ----------------------------------------------

#ifndef _WIN32
TEST(SpeechBuiltins, NotAvailableOnThisPlatform) {
  // Each built-in call sits in its own TRY block, so every error message is printed and the script
  // carries on.
  const std::string script =
      "TRY\n  SPEAK()\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n"
      "TRY\n  SPEAK(\"hello\", TRUE)\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n"
      "TRY\n  RECOSTATE(TRUE, \"a\", \"b\")\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n"
      "TRY\n  PRINT DICTATE(FALSE)\nEXCEPT\n  PRINT TRY_ERRMSG\nENDTRY\n";
  const testing::RunResult en = testing::runScript({{"main.kov", script}}, {}, Language::English);
  EXPECT_EQ(en.printed,
            (std::vector<std::string>{
                "SPEAK: not available on this platform", "SPEAK: not available on this platform",
                "RECOSTATE: not available on this platform", "DICTATE: not available on this platform"}));
  const testing::RunResult ja = testing::runScript({{"main.kov", script}}, {}, Language::Japanese);
  EXPECT_EQ(ja.printed, (std::vector<std::string>{
                            "SPEAK: この環境では使えません", "SPEAK: この環境では使えません",
                            "RECOSTATE: この環境では使えません", "DICTATE: この環境では使えません"}));
}
#endif

}  // namespace
}  // namespace kova::automation
