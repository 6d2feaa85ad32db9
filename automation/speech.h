#pragma once
// The rules of SPEAK, RECOSTATE and DICTATE over a SpeechSystem
// (automation/speech_system.h): the run's voice and its three tries, the
// background speaker TTuSpeak with its queue, the waits of a synchronous
// SPEAK, the serialised RECOSTATE with its grammar file, and the last
// recognised text. Portable; messages and script values stay with the
// built-ins (builtins/speech.cpp).
//
// Every wait here ends when the run is stopping (RunContext::stopping) or
// when what it waits for arrives, whichever comes first. Nothing of the
// speech outlives the run: its end stops and joins the speaker thread,
// silences the voice and releases the recognizer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "automation/speech_system.h"
#include "engine/run_context.h"

namespace kova {
class TextFileHost;
}

namespace kova::automation {

using namespace std::chrono_literals;

// How long the background speaker rests after each look at its queue.
inline constexpr std::chrono::milliseconds kSpeakerPoll = 500ms;
// Tries to make the voice, with a 500 ms pause and 100 message pumps
// between two tries.
inline constexpr int kVoiceTries = 3;

// The background speaker: a thread that speaks the lines of its queue one
// after another on the run's voice. Each line is SAPI speak flags and a
// text. The thread takes the first line and marks itself speaking in one
// step (idle() never sees neither), speaks it, and rests `poll` before it
// looks again. A line without the asynchronous flag keeps the speaker busy
// until the voice has finished it, as a blocking speak call would, but in
// 100 ms waits that end when the speaker is stopped. The queue and the
// speaking mark are read and written under one lock.
class TTuSpeak {
 public:
  // Starts the thread, which joins the speech service (its COM apartment)
  // for its whole life.
  TTuSpeak(SpeechSystem& system, std::shared_ptr<Voice> voice, std::chrono::milliseconds poll = kSpeakerPoll);
  // Drops the queue, ends a wait on the voice and joins the thread.
  ~TTuSpeak();
  TTuSpeak(const TTuSpeak&) = delete;
  TTuSpeak& operator=(const TTuSpeak&) = delete;

  void add(uint32_t flags, const u16& text);
  // Drops the lines not started yet.
  void clear();
  // The queue is empty and no line is being spoken.
  bool idle() const;

 private:
  struct Line {
    uint32_t flags;
    u16 text;
  };
  void run();
  void speakLine(const Line& line);

  SpeechSystem& system_;
  const std::shared_ptr<Voice> voice_;
  const std::chrono::milliseconds poll_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Line> lines_;
  bool speaking_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything above exists
};

// The last recognised text, written by the recognizer's callback on the
// thread that dispatches its messages and taken by DICTATE on any thread.
class RecognisedText {
 public:
  void set(const u16& text);
  // The text, which is emptied.
  u16 take();
  void clear();

 private:
  std::mutex lock_;
  u16 text_;
};

// The speech of one run: the voice (made on first use), the background
// speaker (started by the first queued SPEAK), the recognizer (made by the
// first RECOSTATE that switches recognition on) and the last recognised
// text. Shared by the run's threads. Destroying it ends all of it, in this
// order: the speaker thread is joined, the voice purged, the recognizer
// released.
class SpeechState final : public RunContext::RunState {
 public:
  explicit SpeechState(SpeechSystem& system, std::chrono::milliseconds speakerPoll = kSpeakerPoll);
  ~SpeechState() override;

  SpeechSystem& system() { return system_; }
  // The voice, made on first use: up to kVoiceTries tries, 500 ms and 100
  // message pumps apart; fewer when the run is stopping. Null when none
  // could be made.
  std::shared_ptr<Voice> voice(RunContext& run);
  // The background speaker, started on first use.
  TTuSpeak& speaker(const std::shared_ptr<Voice>& voice);
  // The speaker when it has been started, else null. It stays until the
  // state ends.
  TTuSpeak* startedSpeaker();

  // RECOSTATE's turn: one call at a time. A caller waits (pumping messages)
  // while another thread's call runs; a call made from inside a running one
  // on the same thread (a handler run by its message pumping) goes ahead,
  // since the outer call cannot finish before it returns. False when the
  // run began stopping during the wait.
  bool beginRecoTurn(RunContext& run, bool& nested);
  void endRecoTurn(bool nested);
  // The recognizer; only inside a RECOSTATE turn.
  std::unique_ptr<Recognizer>& recognizer() { return recognizer_; }
  const std::shared_ptr<RecognisedText>& recognised() { return recognised_; }

 private:
  SpeechSystem& system_;
  const std::chrono::milliseconds speakerPoll_;
  std::mutex lock_;  // voice_ and speaker_
  std::shared_ptr<Voice> voice_;
  std::unique_ptr<TTuSpeak> speaker_;
  std::atomic<uint64_t> recoOwner_{0};  // the thread in a RECOSTATE turn, 0: none
  std::unique_ptr<Recognizer> recognizer_;
  const std::shared_ptr<RecognisedText> recognised_ = std::make_shared<RecognisedText>();
};

// The run's speech state, made on first use.
SpeechState& speechState(RunContext& run, SpeechSystem& system);

// --- SPEAK -----------------------------------------------------------------------

// The base speak flags from the VoiceMode setting: a whole number from 0 to
// 2^32 - 1; anything else (missing, text, negative) gives 1 (asynchronous).
uint32_t voiceModeFlags(const u16& setting);

enum class SpeakStatus {
  kDone,     // spoken, queued or cleared
  kNoVoice,  // no voice could be made
  kStopped,  // the run began stopping during a wait
  kFailed,   // the voice refused the text (`failure` says why)
};
struct SpeakOutcome {
  SpeakStatus status = SpeakStatus::kDone;
  u16 failure;
};

// SPEAK without arguments: drops the lines the speaker has not started.
void clearSpeaking(SpeechState& state);

// SPEAK(text, queued, purge). The flags are the VoiceMode setting's, with
// the purge flag added when `purge` is set.
// - queued: the voice is made if needed, the speaker started if needed,
//   with `purge` its queue emptied, and the line queued; returns at once.
// - otherwise: waits until the speaker is idle (40 ms sleeps with message
//   pumping), speaks the text, then repeats a 10 ms sleep, 10 message
//   pumps and a 100 ms wait on the voice until it has finished. The text
//   is handed over asynchronously whatever the flags say, so that the run
//   keeps pumping messages and a stop ends the wait.
SpeakOutcome speak(RunContext& run, SpeechState& state, const u16& text, bool queued, bool purge);

// --- RECOSTATE ---------------------------------------------------------------------

// The grammar file's name in the folder for temporary files.
inline constexpr char16_t kGrammarFileName[] = u"RECOSTATE_TMP.xml";

// The grammar file's text for `phrases` (already trimmed, none empty): the
// lines "<GRAMMAR>", "<RULE NAME="request" TOPLEVEL="ACTIVE">",
// "<L PROPNAME="participants">", one "<P>phrase</P>" per phrase, "</L>",
// "</RULE>", "</GRAMMAR>", each ended by CR LF. "&", "<" and ">" in a
// phrase are written as XML entities, so that a phrase is always a phrase
// and never breaks the file.
u16 grammarText(const std::vector<u16>& phrases);

enum class RecoStatus {
  kDone,
  kStopped,            // the run began stopping while waiting for its turn
  kFailed,             // the speech service refused a call (`failure`)
  kGrammarNotWritten,  // `failure` is the file's path
};
struct RecoOutcome {
  RecoStatus status = RecoStatus::kDone;
  u16 failure;
};

// RECOSTATE(on, phrases...). In its turn: what is on is switched off; with
// `on` the recognizer is made if needed and the last recognised text
// cleared; then without phrases (none given) dictation goes on, with
// phrases (trimmed, empty ones dropped) the grammar file is written as
// UTF-16 in the temporary folder, loaded, its rules activated, and deleted
// again whatever happened.
RecoOutcome recoState(RunContext& run, SpeechState& state, TextFileHost& files, bool on,
                      const std::optional<std::vector<u16>>& phrases);

// --- DICTATE ------------------------------------------------------------------------

// DICTATE(wait): the last recognised text, which is emptied. Waiting, it
// pumps messages in 10 ms steps until a text is there, or returns "" when
// the run is stopping; without waiting it pumps once.
u16 dictate(RunContext& run, SpeechState& state, bool wait);

}  // namespace kova::automation
