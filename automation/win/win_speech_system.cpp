// The speech service for SPEAK, RECOSTATE and DICTATE: SAPI 5 through COM.
// The voice is SAPI's SpVoice (found by its ProgID "SAPI.SpVoice"), the
// recognizer a shared-recognizer context whose recognitions arrive through
// a notification callback that SAPI calls from a hidden window of the
// thread that made the context, i.e. while that thread dispatches its
// window messages (the engine does so before every statement and in every
// wait). Every interface pointer is held by a ComPtr.

// initguid.h first: the SAPI GUIDs this file uses are defined here (SAPI
// has no import library in mingw-w64).
#include <initguid.h>
#include <objbase.h>
#include <sapi.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>

#include "automation/speech_system.h"

namespace kova::automation {

namespace {

using Microsoft::WRL::ComPtr;

// Not in mingw-w64's SAPI header: the event-interest mask of one event
// (with the two reserved bits SAPI wants set in every mask), and "the whole
// phrase" for ISpRecoResult::GetText.
constexpr ULONGLONG interestIn(SPEVENTENUM e) {
  return (1ULL << e) | (1ULL << SPEI_RESERVED1) | (1ULL << SPEI_RESERVED2);
}
constexpr ULONG kWholePhrase = static_cast<ULONG>(-1);

const wchar_t* wide(const u16& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// The script's thread joins a single-threaded apartment on its first use of
// the service, and stays (other families join it the same way);
// RPC_E_CHANGED_MODE means it is in COM already, which serves as well.
void joinCom() {
  thread_local bool joined = false;
  if (joined) return;
  joined = true;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

// The system's description of a failure, and its code: "Class not
// registered (0x80040154)", or the code alone where the system has no text
// for it (Wine has none for several COM codes).
u16 failureText(HRESULT hr) {
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(hr), 0, buffer, 512, nullptr);
  while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  u16 codeText(code, code + std::char_traits<char>::length(code));
  if (n == 0) return codeText;
  return u16(reinterpret_cast<const char16_t*>(buffer), n) + u" (" + codeText + u")";
}

SpeechResult result(HRESULT hr) {
  return FAILED(hr) ? SpeechResult::failed(failureText(hr)) : SpeechResult{};
}

// SAPI's voice runs its own threads and serialises its queue itself; the
// script's thread and the background speaker call it directly, as SAPI's
// free-threaded objects allow.
class SapiVoice final : public Voice {
 public:
  explicit SapiVoice(ComPtr<ISpVoice> voice) : voice_(std::move(voice)) {}

  SpeechResult speak(const u16& text, uint32_t flags) override {
    return result(voice_->Speak(wide(text), flags, nullptr));
  }

  // S_OK: done; S_FALSE: the time ran out. A failure means the voice cannot
  // tell, which counts as done.
  bool waitUntilDone(uint32_t ms) override { return voice_->WaitUntilDone(ms) != S_FALSE; }

 private:
  ComPtr<ISpVoice> voice_;
};

struct TaskMemory {
  void operator()(void* p) const { CoTaskMemFree(p); }
};

// Releases what an event carries (SAPI's SpClearEvent, whose header does
// not compile here).
void clearEvent(SPEVENT& e) {
  switch (e.elParamType) {
    case SPET_LPARAM_IS_POINTER:
    case SPET_LPARAM_IS_STRING:
      CoTaskMemFree(reinterpret_cast<void*>(e.lParam));
      break;
    case SPET_LPARAM_IS_TOKEN:
    case SPET_LPARAM_IS_OBJECT:
      if (e.lParam) reinterpret_cast<IUnknown*>(e.lParam)->Release();
      break;
    default:
      break;
  }
  e = SPEVENT{};
}

class SapiRecognizer final : public Recognizer {
 public:
  explicit SapiRecognizer(std::function<void(const u16&)> onRecognised)
      : onRecognised_(std::move(onRecognised)) {}

  // Unhooks the callback before the context goes: no notification can reach
  // a recognizer that is gone.
  ~SapiRecognizer() override {
    if (context_) context_->SetNotifySink(nullptr);
  }

  HRESULT connect() {
    HRESULT hr = CoCreateInstance(CLSID_SpSharedRecoContext, nullptr, CLSCTX_ALL, IID_ISpRecoContext,
                                  reinterpret_cast<void**>(context_.GetAddressOf()));
    if (FAILED(hr)) return hr;
    const ULONGLONG interest = interestIn(SPEI_RECOGNITION);
    if (FAILED(hr = context_->SetInterest(interest, interest))) return hr;
    if (FAILED(hr = context_->SetNotifyCallbackFunction(&notified, 0, reinterpret_cast<LPARAM>(this))))
      return hr;
    return context_->CreateGrammar(0, grammar_.GetAddressOf());
  }

  SpeechResult switchOff() override {
    if (rulesLoaded_) {
      if (SpeechResult r = result(grammar_->SetRuleState(nullptr, nullptr, SPRS_INACTIVE)); !r.ok) return r;
    }
    if (dictationLoaded_) return result(grammar_->SetDictationState(SPRS_INACTIVE));
    return {};
  }

  SpeechResult dictationOn() override {
    if (!dictationLoaded_) {
      if (SpeechResult r = result(grammar_->LoadDictation(nullptr, SPLO_STATIC)); !r.ok) return r;
      dictationLoaded_ = true;
    }
    return result(grammar_->SetDictationState(SPRS_ACTIVE));
  }

  SpeechResult loadGrammar(const u16& path) override {
    SpeechResult r = result(grammar_->LoadCmdFromFile(wide(path), SPLO_DYNAMIC));
    if (r.ok) rulesLoaded_ = true;
    return r;
  }

  SpeechResult activateRules() override {
    return result(grammar_->SetRuleState(nullptr, nullptr, SPRS_ACTIVE));
  }

 private:
  static void __stdcall notified(WPARAM, LPARAM self) {
    reinterpret_cast<SapiRecognizer*>(self)->takeEvents();
  }

  void takeEvents() {
    SPEVENT e{};
    ULONG fetched = 0;
    while (context_->GetEvents(1, &e, &fetched) == S_OK && fetched == 1) {
      if (e.eEventId == SPEI_RECOGNITION && e.elParamType == SPET_LPARAM_IS_OBJECT && e.lParam) {
        ComPtr<ISpRecoResult> r;
        if (SUCCEEDED(reinterpret_cast<IUnknown*>(e.lParam)->QueryInterface(
                IID_ISpRecoResult, reinterpret_cast<void**>(r.GetAddressOf())))) {
          WCHAR* raw = nullptr;
          if (SUCCEEDED(r->GetText(kWholePhrase, kWholePhrase, TRUE, &raw, nullptr)) && raw) {
            const std::unique_ptr<WCHAR, TaskMemory> text(raw);
            onRecognised_(u16(reinterpret_cast<const char16_t*>(text.get())));
          }
        }
      }
      clearEvent(e);
    }
  }

  std::function<void(const u16&)> onRecognised_;
  ComPtr<ISpRecoContext> context_;
  ComPtr<ISpRecoGrammar> grammar_;
  bool rulesLoaded_ = false;
  bool dictationLoaded_ = false;
};

// The background speaker's apartment: single-threaded, else the default
// multithreaded one when that is refused. Left on the same thread.
class SpeakerApartment final : public ServiceMembership {
 public:
  SpeakerApartment() {
    hr_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr_)) hr_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
  ~SpeakerApartment() override {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

class SapiSpeechSystem final : public SpeechSystem {
 public:
  std::shared_ptr<Voice> createVoice() override {
    joinCom();
    CLSID voiceClass;
    if (FAILED(CLSIDFromProgID(L"SAPI.SpVoice", &voiceClass))) return nullptr;
    ComPtr<ISpVoice> voice;
    if (FAILED(CoCreateInstance(voiceClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_ISpVoice,
                                reinterpret_cast<void**>(voice.GetAddressOf()))))
      return nullptr;
    // A voice that refuses text is no voice: Wine makes SpVoice objects
    // whose Speak is not implemented. Nothing is heard of an empty text.
    if (FAILED(voice->Speak(L"", SPF_ASYNC | SPF_IS_NOT_XML, nullptr))) return nullptr;
    return std::make_shared<SapiVoice>(std::move(voice));
  }

  std::unique_ptr<ServiceMembership> enterSpeakerThread() override {
    return std::make_unique<SpeakerApartment>();
  }

  std::unique_ptr<Recognizer> createRecognizer(std::function<void(const u16&)> onRecognised,
                                               SpeechResult& outcome) override {
    joinCom();
    auto recognizer = std::make_unique<SapiRecognizer>(std::move(onRecognised));
    outcome = result(recognizer->connect());
    if (!outcome.ok) return nullptr;
    return recognizer;
  }

  u16 temporaryFolder() override {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) return u".\\";
    u16 folder(reinterpret_cast<const char16_t*>(buffer), n);
    if (folder.back() != u'\\') folder += u'\\';
    return folder;
  }
};

}  // namespace

SpeechSystem* hostSpeechSystem() {
  static SapiSpeechSystem system;
  return &system;
}

}  // namespace kova::automation
