// Speech built-ins: SPEAK, RECOSTATE and DICTATE. Arguments are read and
// messages made here; the rules are automation/speech.h. The native build
// has no speech service: these report that they are not available on this
// platform.

#include "automation/speech.h"

#include "builtins/automation_messages.h"
#include "builtins/speech_functions.h"
#include "builtins/string_family.h"
#include "engine/messages.h"

namespace kova {

namespace {

using automation::SpeechState;
using automation::SpeechSystem;

constexpr Msg kNoSapi{u"SAPIが存在しません", u"It doesn't have SAPI"};
constexpr Msg kComError{u"COM_Error: ", u"COM_Error: "};
constexpr Msg kGrammarNotWritten{u"RECOSTATE: 文法ファイルを書き込めませんでした: ",
                                 u"RECOSTATE: The grammar file couldn't be written: "};

// The run's speech, or null after reporting that this build has none.
SpeechState* speech(BuiltinCall& c) {
  SpeechSystem* system = automation::hostSpeechSystem();
  if (!system) {
    c.fail(kova::text(kNotOnThisPlatform, c.name()));
    return nullptr;
  }
  return &automation::speechState(c.runContext(), *system);
}

bool flag(const BuiltinCall& c, int i) { return c.has(i) && c.num(i) != 0; }

}  // namespace

// SPEAK(): empties the speaking queue. SPEAK(text, queued = FALSE,
// purge = FALSE): speaks through the queue, or at once and waits.
void speakFn(BuiltinCall& c) {
  SpeechState* state = speech(c);
  if (!state) return;
  if (c.count == 0) {
    automation::clearSpeaking(*state);
    return;
  }
  const automation::SpeakOutcome r =
      automation::speak(c.runContext(), *state, c.str(0), flag(c, 1), flag(c, 2));
  using Status = automation::SpeakStatus;
  switch (r.status) {
    case Status::kNoVoice:
      c.fail(kova::text(kNoSapi));
      return;
    case Status::kFailed:
      c.fail(kova::text(kComError) + r.failure);
      return;
    case Status::kDone:
    case Status::kStopped:
      return;
  }
}

// RECOSTATE(on = FALSE, phrases...): phrases are texts or arrays of them.
void recoStateFn(BuiltinCall& c) {
  SpeechState* state = speech(c);
  if (!state) return;
  std::optional<std::vector<u16>> phrases;
  if (c.count > 1) {
    phrases.emplace();
    for (int i = 1; i < c.count; ++i) {
      const std::optional<std::vector<Value>> values = rawArgumentValues(c, i);
      if (!values) return;
      for (const Value& v : *values) phrases->push_back(valueText(v));
    }
  }
  const automation::RecoOutcome r =
      automation::recoState(c.runContext(), *state, c.platform(), flag(c, 0), phrases);
  using Status = automation::RecoStatus;
  switch (r.status) {
    case Status::kFailed:
      c.fail(kova::text(kComError) + r.failure);
      return;
    case Status::kGrammarNotWritten:
      c.fail(kova::text(kGrammarNotWritten) + r.failure);
      return;
    case Status::kDone:
    case Status::kStopped:
      return;
  }
}

// DICTATE(wait = TRUE): the last recognised text ("" when a wait was
// stopped, or without waiting when there is none).
void dictateFn(BuiltinCall& c) {
  SpeechState* state = speech(c);
  if (!state) return;
  const bool wait = !c.has(0) || c.num(0) != 0;
  c.result = Value::string(automation::dictate(c.runContext(), *state, wait));
}

}  // namespace kova
