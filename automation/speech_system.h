#pragma once
// The system's speech services as SPEAK, RECOSTATE and DICTATE use them: a
// text-to-speech voice and a shared-recognizer context with one grammar.
// The Windows build implements them with SAPI 5 through COM
// (automation/win/win_speech_system.cpp); the native build has none
// (hostSpeechSystem() is null) and the built-ins report that they are not
// available on this platform. The rules built on top (the background
// speaker, the waits, the grammar file) are automation/speech.h.

#include <cstdint>
#include <functional>
#include <memory>

#include "util/u16.h"

namespace kova::automation {

// SAPI speak flags: speak asynchronously (return at once, the voice queues
// the text behind what it holds), and purge what the voice still holds
// before speaking.
inline constexpr uint32_t kSpeakAsync = 1;
inline constexpr uint32_t kSpeakPurge = 2;

// The outcome of a call into the speech service: on failure, the system's
// description of it (for the "COM_Error: " message).
struct SpeechResult {
  bool ok = true;
  u16 failure;

  static SpeechResult failed(u16 text) { return {false, std::move(text)}; }
};

// A text-to-speech voice. Its calls may come from any thread of the
// process: the script's and the background speaker's.
class Voice {
 public:
  virtual ~Voice() = default;
  // Hands `text` to the voice with SAPI speak flags.
  virtual SpeechResult speak(const u16& text, uint32_t flags) = 0;
  // Waits up to `ms` for the voice to finish all it holds. True when it has,
  // and also when the voice cannot tell: a caller never waits forever on a
  // voice that does not answer.
  virtual bool waitUntilDone(uint32_t ms) = 0;
};

// A shared-recognizer context with its grammar 0. Recognised phrases reach
// the callback given at its creation on the thread that created it, while
// that thread dispatches window messages.
class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // Switches off what is on: the grammar's rules and dictation.
  virtual SpeechResult switchOff() = 0;
  virtual SpeechResult dictationOn() = 0;
  // Loads an XML grammar file into the grammar (replacing its rules) with
  // the dynamic load option; the file may be deleted afterwards.
  virtual SpeechResult loadGrammar(const u16& path) = 0;
  virtual SpeechResult activateRules() = 0;
};

// What a thread holds while it belongs to the speech service (its COM
// apartment); released when the thread leaves.
class ServiceMembership {
 public:
  virtual ~ServiceMembership() = default;
};

class SpeechSystem {
 public:
  virtual ~SpeechSystem() = default;
  // A voice of ProgID "SAPI.SpVoice" that accepts text to speak; null when
  // none can be made (no speech service, or one that cannot speak).
  virtual std::shared_ptr<Voice> createVoice() = 0;
  // Called first on the background speaker's thread; the thread leaves the
  // service when the returned object is destroyed (on the same thread).
  virtual std::unique_ptr<ServiceMembership> enterSpeakerThread() = 0;
  // Connects to a running or new shared recognizer and makes a context
  // that delivers every recognised phrase's whole text (replacements
  // applied) to `onRecognised`. Null with `result` telling why when that
  // failed.
  virtual std::unique_ptr<Recognizer> createRecognizer(std::function<void(const u16&)> onRecognised,
                                                       SpeechResult& result) = 0;
  // The folder for temporary files, ending in a separator.
  virtual u16 temporaryFolder() = 0;
};

// The implementation of this build; null where there is no speech service.
SpeechSystem* hostSpeechSystem();

}  // namespace kova::automation
