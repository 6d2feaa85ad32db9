/*
 * Holds one run's speech: a voice made on first use, a background speaker thread that empties a
 * queue of lines, a recognizer, and the last recognised text. SPEAK either queues a line on the
 * speaker, or waits until the speaker is idle and then speaks directly, polling the voice until it
 * is done. RECOSTATE runs one thread at a time, claimed through an atomic owner thread id. In its
 * turn it switches recognition off, then turns on dictation or a grammar file that is deleted
 * after loading. DICTATE takes whatever the recognizer's callback last stored. SpeechState's lock
 * guards only the voice and the speaker.
 */
#include "automation/speech.h"

#include "automation/window_ids.h"
#include "platform/platform.h"

namespace kova::automation {

namespace {

// Guards the creation of the run's speech state, which THREAD workers may
// race.
std::mutex stateCreation;

// A line the voice is given: always asynchronous (see TTuSpeak and speak).
constexpr uint32_t handedOver(uint32_t flags) { return flags | kSpeakAsync; }

}  // namespace

// --- TTuSpeak ------------------------------------------------------------------------

TTuSpeak::TTuSpeak(SpeechSystem& system, std::shared_ptr<Voice> voice, std::chrono::milliseconds poll)
    : system_(system), voice_(std::move(voice)), poll_(poll), thread_([this] { run(); }) {}

// The stop mark is set and the queue cleared under the lock before the notify. This lets the
// thread's wait predicate and speakLine's 100 ms loop both see the stop, so the join returns
// within about one voice wait.
TTuSpeak::~TTuSpeak() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    lines_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void TTuSpeak::add(uint32_t flags, const u16& text) {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.push_back({flags, text});
}

void TTuSpeak::clear() {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.clear();
}

bool TTuSpeak::idle() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_.empty() && !speaking_;
}

// The lock is held except while a line is spoken, so add, clear and idle never block on speech.
// add does not notify, so a new line waits out the current rest. After every line the thread rests
// `poll_` again, so with 500 ms three queued lines start at least 500 ms after the previous one
// ends.
void TTuSpeak::run() {
  const std::unique_ptr<ServiceMembership> membership = system_.enterSpeakerThread();
  std::unique_lock<std::mutex> held(lock_);
  while (!stopping_) {
    if (!lines_.empty()) {
      const Line line = std::move(lines_.front());
      lines_.pop_front();
      speaking_ = true;
      held.unlock();
      speakLine(line);
      held.lock();
      speaking_ = false;
    }
    wake_.wait_for(held, poll_, [this] { return stopping_; });
  }
}

// A failure cannot be reported from here (no script waits for the line);
// the line is dropped and the speaker goes on with the next.
void TTuSpeak::speakLine(const Line& line) {
  // The voice always gets the line asynchronously. A line whose own flags were asynchronous counts
  // as done at once; otherwise the thread polls until the voice finishes or the speaker stops.
  if (!voice_->speak(line.text, handedOver(line.flags)).ok) return;
  if (line.flags & kSpeakAsync) return;
  while (!voice_->waitUntilDone(100)) {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
  }
}

// --- RecognisedText ------------------------------------------------------------------

void RecognisedText::set(const u16& text) {
  std::lock_guard<std::mutex> guard(lock_);
  text_ = text;
}

// Swapping with an empty string hands each recognised text out once; a second take returns empty
// until the callback sets a new one.
u16 RecognisedText::take() {
  std::lock_guard<std::mutex> guard(lock_);
  u16 taken;
  taken.swap(text_);
  return taken;
}

// The taken text is discarded.
void RecognisedText::clear() { take(); }

// --- SpeechState ---------------------------------------------------------------------

SpeechState::SpeechState(SpeechSystem& system, std::chrono::milliseconds speakerPoll)
    : system_(system), speakerPoll_(speakerPoll) {}

// The speaker is joined first, so no speaker thread is using the voice when the purge call
// silences it. An empty text with the purge flag only drops what the voice still holds.
SpeechState::~SpeechState() {
  speaker_.reset();
  // What the voice still holds ends with the run.
  if (voice_) voice_->speak(u16(), kSpeakAsync | kSpeakPurge);
  recognizer_.reset();
  voice_.reset();
}

std::shared_ptr<Voice> SpeechState::voice(RunContext& run) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (voice_) return voice_;
  }
  // Made without the lock: the pauses pump messages, and a handler they
  // run may speak too. Two threads that both made one keep the first.
  for (int attempt = 1;; ++attempt) {
    // With kVoiceTries 3 and every try failing, the loop pauses twice, each pause 500 ms plus 100
    // pumps, before returning null. A stop ends it after the current try.
    if (std::shared_ptr<Voice> made = system_.createVoice()) {
      std::lock_guard<std::mutex> guard(lock_);
      if (!voice_) voice_ = std::move(made);
      return voice_;
    }
    if (attempt == kVoiceTries || run.stopping()) return nullptr;
    run.platform().sleepMs(500);
    run.pumpMessages(100);
  }
}

// `voice` is used only when the speaker is first made; later calls return the existing speaker
// with its original voice.
TTuSpeak& SpeechState::speaker(const std::shared_ptr<Voice>& voice) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!speaker_) speaker_ = std::make_unique<TTuSpeak>(system_, voice, speakerPoll_);
  return *speaker_;
}

TTuSpeak* SpeechState::startedSpeaker() {
  std::lock_guard<std::mutex> guard(lock_);
  return speaker_.get();
}

bool SpeechState::beginRecoTurn(RunContext& run, bool& nested) {
  const uint64_t me = run.platform().currentThreadId();
  nested = recoOwner_.load() == me;
  if (nested) return true;
  // `none` is reset on every pass because a failed compare-exchange writes the current owner into
  // it. Between tries the caller pumps one message and sleeps 10 ms.
  for (;;) {
    uint64_t none = 0;
    if (recoOwner_.compare_exchange_strong(none, me)) return true;
    if (run.stopping()) return false;
    run.pumpMessages(1);
    run.platform().sleepMs(10);
  }
}

void SpeechState::endRecoTurn(bool nested) {
  // A nested call leaves the turn to the outer call on the same thread, which releases it.
  if (!nested) recoOwner_.store(0);
}

SpeechState& speechState(RunContext& run, SpeechSystem& system) {
  AutomationState& automation = automationState(run);
  // Two THREAD workers could both see no state and each make one; the mutex lets only the first
  // create it. The cast relies on `speech` being set only here.
  std::lock_guard<std::mutex> guard(stateCreation);
  if (!automation.speech) automation.speech = std::make_unique<SpeechState>(system);
  return static_cast<SpeechState&>(*automation.speech);
}

// --- SPEAK ------------------------------------------------------------------------------

uint32_t voiceModeFlags(const u16& setting) {
  long long mode = 0;
  // Examples: "3" gives 3, "-1" gives 1, and "4294967296" (2^32) is out of range and gives 1.
  if (!parseInt(setting, mode) || mode < 0 || mode > 0xFFFFFFFFLL) return kSpeakAsync;
  return static_cast<uint32_t>(mode);
}

void clearSpeaking(SpeechState& state) {
  if (TTuSpeak* speaker = state.startedSpeaker()) speaker->clear();
}

SpeakOutcome speak(RunContext& run, SpeechState& state, const u16& text, bool queued, bool purge) {
  // The purge flag is added as a flag: a VoiceMode that has it already
  // keeps its meaning instead of turning into another flag.
  uint32_t flags = voiceModeFlags(run.readSetting(u"SET", u"VoiceMode"));
  if (purge) flags |= kSpeakPurge;
  const auto noVoice = [&run] {
    return SpeakOutcome{run.stopping() ? SpeakStatus::kStopped : SpeakStatus::kNoVoice, {}};
  };

  // A queued line returns at once. With `purge`, lines not yet started are dropped as well as the
  // purge flag going to the voice.
  if (queued) {
    const std::shared_ptr<Voice> voice = state.voice(run);
    if (!voice) return noVoice();
    TTuSpeak& speaker = state.speaker(voice);
    if (purge) speaker.clear();
    speaker.add(flags, text);
    return {};
  }

  // The direct line waits for queued lines to finish, so it is never spoken in the middle of them.
  if (TTuSpeak* speaker = state.startedSpeaker()) {
    while (!speaker->idle()) {
      if (run.stopping()) return {SpeakStatus::kStopped, {}};
      run.platform().sleepMs(40);
      run.pumpMessages(1);
    }
  }
  const std::shared_ptr<Voice> voice = state.voice(run);
  if (!voice) return noVoice();
  const SpeechResult spoken = voice->speak(text, handedOver(flags));
  if (!spoken.ok) return {SpeakStatus::kFailed, spoken.failure};
  for (;;) {
    run.platform().sleepMs(10);
    run.pumpMessages(10);
    if (voice->waitUntilDone(100)) return {};
    if (run.stopping()) return {SpeakStatus::kStopped, {}};
  }
}

// --- RECOSTATE -------------------------------------------------------------------------

namespace {

// Only the three characters that could end or open markup in element text are replaced; quotes
// stay, since phrases never go into attributes.
u16 xmlText(const u16& phrase) {
  u16 out;
  for (char16_t c : phrase) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// UTF-16 little-endian with its byte-order mark: the grammar compiler reads
// any phrase in it, whatever the system's code page.
std::string utf16File(const u16& text) {
  // The bytes FF FE come first, then each unit with its low byte first: 'A' (0x0041) becomes 0x41,
  // 0x00.
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The grammar file is deleted however its use ends.
class TemporaryFile {
 public:
  // Deletion is attempted even when the write failed, so no partly written grammar file remains.
  TemporaryFile(TextFileHost& files, u16 path) : files_(files), path_(std::move(path)) {}
  ~TemporaryFile() { files_.deleteFile(path_); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

 private:
  TextFileHost& files_;
  u16 path_;
};

class RecoTurn {
 public:
  // The turn is released only if it was acquired. The destructor releases it on every return from
  // recoState.
  RecoTurn(RunContext& run, SpeechState& state) : state_(state) { held_ = state.beginRecoTurn(run, nested_); }
  ~RecoTurn() {
    if (held_) state_.endRecoTurn(nested_);
  }
  RecoTurn(const RecoTurn&) = delete;
  RecoTurn& operator=(const RecoTurn&) = delete;
  bool held() const { return held_; }

 private:
  SpeechState& state_;
  bool nested_ = false;
  bool held_ = false;
};

RecoOutcome failed(const SpeechResult& r) { return {RecoStatus::kFailed, r.failure}; }

// Phrases are trimmed of control characters and empty ones dropped. If every phrase is empty, the
// grammar still loads, with no phrases in it.
RecoOutcome loadPhrases(SpeechState& state, TextFileHost& files, const std::vector<u16>& given) {
  std::vector<u16> phrases;
  for (const u16& p : given) {
    u16 trimmed = trimCtl(p);
    if (!trimmed.empty()) phrases.push_back(std::move(trimmed));
  }
  const u16 path = state.system().temporaryFolder() + kGrammarFileName;
  // The guard exists before the write, so every return below removes the file.
  TemporaryFile file(files, path);
  if (!files.writeFileBytes(path, utf16File(grammarText(phrases))))
    return {RecoStatus::kGrammarNotWritten, path};
  // recoState has made the recognizer before it calls this.
  Recognizer& recognizer = *state.recognizer();
  if (const SpeechResult r = recognizer.loadGrammar(path); !r.ok) return failed(r);
  if (const SpeechResult r = recognizer.activateRules(); !r.ok) return failed(r);
  return {};
}

}  // namespace

u16 grammarText(const std::vector<u16>& phrases) {
  u16 text = u"<GRAMMAR>\r\n<RULE NAME=\"request\" TOPLEVEL=\"ACTIVE\">\r\n<L PROPNAME=\"participants\">\r\n";
  for (const u16& p : phrases) text += u"<P>" + xmlText(p) + u"</P>\r\n";
  text += u"</L>\r\n</RULE>\r\n</GRAMMAR>\r\n";
  return text;
}

// Whatever was on is switched off first, so turning on dictation or a grammar never leaves the
// previous mode running. With `on` false the call ends there.
RecoOutcome recoState(RunContext& run, SpeechState& state, TextFileHost& files, bool on,
                      const std::optional<std::vector<u16>>& phrases) {
  const RecoTurn turn(run, state);
  if (!turn.held()) return {RecoStatus::kStopped, {}};
  std::unique_ptr<Recognizer>& recognizer = state.recognizer();
  if (recognizer) {
    if (const SpeechResult r = recognizer->switchOff(); !r.ok) return failed(r);
  }
  if (!on) return {};
  if (!recognizer) {
    SpeechResult made;
    const std::shared_ptr<RecognisedText> recognised = state.recognised();
    // The callback holds its own shared_ptr to the recognised text, so the text object lives as
    // long as the callback.
    recognizer =
        state.system().createRecognizer([recognised](const u16& text) { recognised->set(text); }, made);
    if (!recognizer) return failed(made);
  }
  // Clearing here keeps DICTATE from returning text recognised before this call.
  state.recognised()->clear();
  if (!phrases) {
    if (const SpeechResult r = recognizer->dictationOn(); !r.ok) return failed(r);
    return {};
  }
  return loadPhrases(state, files, *phrases);
}

// --- DICTATE --------------------------------------------------------------------------

u16 dictate(RunContext& run, SpeechState& state, bool wait) {
  RecognisedText& recognised = *state.recognised();
  if (!wait) {
    // One pump lets a pending recognition callback run on this thread before the take.
    run.pumpMessages(1);
    return recognised.take();
  }
  for (;;) {
    if (u16 text = recognised.take(); !text.empty()) return text;
    if (run.stopping()) return {};
    run.platform().sleepMs(10);
    run.pumpMessages(1);
  }
}

}  // namespace kova::automation
