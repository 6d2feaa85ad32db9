/*
 * Runs the GUI program's main window: a row of five buttons, a tool menu, a tray icon and global
 * hotkeys around a player that runs one loaded script at a time, with a stop form that shows the
 * run state. run() creates the window and lets firstShow decide by start mode whether this
 * instance stays, hands its script to another instance, or ends. It then pumps messages, and the
 * messages posted during start (play, tray, menus, recording) are handled there by handle(). Most
 * commands check the stop form's RunState for idle, and flags such as inTray_, closing_,
 * closeAfterRun_ and restartPending_ carry state between handlers. A WM_CLOSE, a failed start and
 * a restart all go through closingSteps, which releases the mutex, clears the hotkeys and offers
 * the stop hotkey to other instances.
 */
#include "app/win/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/shell/option_settings.h"
#include "app/shell/restart_record.h"
#include "app/shell/shell_texts.h"
#include "app/shell/startup_settings.h"
#include "app/shell/tool_programs.h"
#include "app/win/bring_to_front.h"
#include "app/win/options_dialog.h"
#include "app/win/shell_dialogs.h"
#include "app/win/shell_messages.h"
#include "app/win/system_menu.h"
#include "automation/input.h"
#include "automation/own_forms.h"
#include "engine/front_end_messages.h"
#include "util/text_file.h"
#include "util/text_writer.h"

namespace kova::win {

namespace {

constexpr int kButtonWidth = 44, kButtonHeight = 26, kGap = 2;
// Both arrays follow the button order. Index 2 (Play) is the default button, and run() turns each
// letter key into the command of the button at the same index.
constexpr UINT kButtonIds[5] = {kCmdLoad, kCmdSave, kCmdPlay, kCmdRecord, kCmdTool};
constexpr wchar_t kButtonKeys[5] = {L'L', L'S', L'P', L'R', L'O'};

// The UTF-16 storage is reused as wchar_t text, which works because wchar_t is 16 bits on Windows.
// The pointer is valid only while the string lives.
const wchar_t* wide(const u16& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
u16 fromWide(const wchar_t* s) { return u16(reinterpret_cast<const char16_t*>(s)); }

// Bounds of all monitors together as left, top, right and bottom. The origin is negative when a
// monitor sits left of or above the primary one.
shell::ScreenBox virtualDesktop() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The primary monitor without the taskbar. It is the base for the default window place and for the
// startup defaults.
shell::ScreenBox primaryWorkArea() {
  RECT r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

// The pointer stored at WM_NCCREATE. It is null before that message and again after WM_NCDESTROY
// clears it.
MainWindow* self(HWND h) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA)); }

// Sleeps between single pumps, so messages keep flowing during the wait. For example, 11 rounds of
// 20 ms take about 220 ms.
void pumpWithSleeps(int rounds, DWORD ms) {
  for (int k = 0; k < rounds; ++k) {
    Sleep(ms);
    pumpMessages(1);
  }
}

// A loaded script as a launch text again. Between blanks each argument is
// quoted, so that one holding blanks stays one argument.
u16 launchTextOf(const ScriptLaunch& launch, char16_t separator) {
  // Example: path a.kov, params {x y, z}, repeat 3. A blank separator gives a.kov "x y" "z" -R3. A
  // '\r' separator gives the same pieces joined by '\r' and unquoted. A repeat of 1 or less adds
  // nothing.
  u16 out = launch.path;
  for (const u16& p : launch.params) out += separator == u' ' ? u" \"" + p + u"\"" : u16(1, separator) + p;
  if (launch.repeat > 1) out += u16(1, separator) + u"-R" + toU16(launch.repeat);
  return out;
}

}  // namespace

// The stop form's callback does not end the run itself. When the form is not idle it sets
// stopRequest to 1, and the engine acts on that request.
MainWindow::MainWindow(Platform& platform, shell::StartOptions options)
    : platform_(platform),
      options_(std::move(options)),
      host_(platform, *this),
      player_(platform, host_),
      stopForm_([this] {
        // STOP, or the form closed: the run (or recording) is asked to end.
        if (stopForm_.state() != RunState::kIdle) player_.engine().stopRequest = 1;
      }) {
  const u16 exe = platform_.executablePath();
  // The program's folder with a trailing separator. It is the base for help, the tool programs and
  // PathMode::kExeFolder.
  exeFolder_ = folderWithSeparator(exe);
  // The command line's launch text. firstShow or restoreAfterRestart may change it, and it is
  // played from kMsgPlayLaunch.
  launchText_ = options_.launchText;
}

MainWindow::~MainWindow() {
  // The hotkeys and the tray icon were created for window_, so they are released before the window
  // is destroyed.
  hotkeys_.reset();
  tray_.reset();
  automation::setOwnForm(automation::OwnForm::kMainWindow, 0);
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
}

// --- Creation -----------------------------------------------------------

bool MainWindow::create() {
  // Noted before this window exists, so restoreAfterRestart can give the foreground back to the
  // window that had it at launch.
  startForeground_ = GetForegroundWindow();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(instance, L"MAINICON");
  // A missing MAINICON resource falls back to the stock application icon.
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kMainWindowClass;
  RegisterClassExW(&wc);

  // Client size of the button row: 5*44 + 6*2 = 232 wide and 26 + 2*2 = 30 high.
  // AdjustWindowRectEx then grows it to the outer size kept in designedWidth_ and designedHeight_.
  RECT frame{0, 0, 5 * kButtonWidth + 6 * kGap, kButtonHeight + 2 * kGap};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_APPWINDOW;
  // A run started with a script argument may keep out of the taskbar.
  if (mode() == shell::StartMode::kScript && shell::firstNumberField(setting(u"NotTaskBar")) == 1)
    exStyle = WS_EX_TOOLWINDOW;
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  designedWidth_ = frame.right - frame.left;
  designedHeight_ = frame.bottom - frame.top;
  // Created hidden at y = -999999, far off the screen. firstShow later moves it to the stored
  // place or keeps it off the screen. lpParam carries this pointer to WM_NCCREATE.
  window_ = CreateWindowExW(exStyle, kMainWindowClass, wide(text(shell::kMainCaption)), style, 0, -999999,
                            designedWidth_, designedHeight_, nullptr, nullptr, instance, this);
  if (!window_) return false;
  // Tells the automation layer this handle is the program's own main form. WM_DESTROY and the
  // destructor clear it again.
  automation::setOwnForm(automation::OwnForm::kMainWindow, reinterpret_cast<uintptr_t>(window_));
  hotkeys_ = std::make_unique<GlobalHotkeys>(window_);
  tray_ = std::make_unique<TrayIcon>(window_, kMsgTrayCallback);
  host_.setCaption(text(shell::kMainCaption));
  createButtons();
  replaceMinimizeEntry(window_);
  DragAcceptFiles(window_, TRUE);
  // Newer systems filter messages from lower-integrity senders: let drops
  // and the copy-data messages through.
  using Filter = BOOL(WINAPI*)(UINT, DWORD);
  // The function is looked up at run time, so where user32 lacks it the filtering is simply
  // skipped.
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    if (auto filter = reinterpret_cast<Filter>(
            reinterpret_cast<void*>(GetProcAddress(user, "ChangeWindowMessageFilter")))) {
      for (UINT m : {UINT{WM_DROPFILES}, UINT{0x004A}, UINT{0x0049}}) filter(m, 1 /* MSGFLT_ADD */);
    }
  }
  return true;
}

void MainWindow::createButtons() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // Only the non-Japanese layout changes the face name. The rest of the system message font's
  // metrics stay as they are.
  if (!japanese()) lstrcpyW(metrics.lfMessageFont.lfFaceName, L"Times New Roman");
  font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  const Msg* captions[5] = {&shell::kLoadButton, &shell::kSaveButton, &shell::kPlayButton, &shell::kRecButton,
                            &shell::kToolButton};
  const Msg* hints[5] = {&shell::kLoadHint, &shell::kSaveHint, &shell::kPlayHint, &shell::kRecHint,
                         &shell::kToolHint};
  // Tooltips exist only in the Japanese layout. Otherwise tooltip_ stays null and the hint code in
  // the loop is skipped.
  if (japanese()) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);
  }
  for (int i = 0; i < 5; ++i) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 2 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // Button i sits at x = 2 + i*46. For example, Play (i = 2) is at x = 94 and y = 2.
    buttons_[i] = CreateWindowExW(0, L"BUTTON", wide(text(*captions[i])), style, kGap + i * (kButtonWidth + kGap),
                                  kGap, kButtonWidth, kButtonHeight, window_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonIds[i])), instance, nullptr);
    if (!buttons_[i]) continue;
    if (font_) SendMessageW(buttons_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // The buttons pass their letter keys and right clicks to the window.
    SetWindowLongPtrW(buttons_[i], GWLP_USERDATA, GetWindowLongPtrW(buttons_[i], GWLP_WNDPROC));
    // The button's original procedure was first saved in its user data. buttonProcedure reads it
    // from there to pass on every message it does not handle itself.
    SetWindowLongPtrW(buttons_[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProcedure));
    if (tooltip_) {
      u16 hint = text(*hints[i]);
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      // TTF_IDISHWND makes uId the button's handle, and TTF_SUBCLASS lets the tooltip watch that
      // button's mouse messages itself.
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = window_;
      tool.uId = reinterpret_cast<UINT_PTR>(buttons_[i]);
      tool.lpszText = hint.data() ? reinterpret_cast<wchar_t*>(hint.data()) : nullptr;
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  // Nothing to play or save yet; Rec waits for the recorder.
  EnableWindow(buttons_[1], FALSE);
  EnableWindow(buttons_[2], FALSE);
  EnableWindow(buttons_[3], FALSE);
}

void MainWindow::placeFromSettings() {
  const shell::ScreenBox work = primaryWorkArea();
  // The default place is 240 left of and 140 above the work area's bottom-right corner. For
  // example, a work area ending at (1920, 1040) gives (1680, 900). mainWindowPlace weighs the
  // stored Position against this default, using the window size and the whole desktop.
  const shell::Place fallback{work.right - 240, work.bottom - 140};
  const shell::Place place =
      shell::mainWindowPlace(setting(u"Position"), fallback, designedWidth_, designedHeight_, virtualDesktop());
  SetWindowPos(window_, nullptr, place.left, place.top, designedWidth_, designedHeight_,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

bool MainWindow::claimInstance() {
  // The decision rests on the start mode, NotMultiplex, and which of the two instance mutexes
  // already exist. The claim says whether to refuse, whether to stay silent, and which mutex, if
  // any, this instance takes.
  const shell::InstanceClaim claim = shell::claimInstance(
      mode(), setting(u"NotMultiplex"), mutexExists(kFirstInstanceMutex), mutexExists(kSecondInstanceMutex));
  if (claim.refused) {
    if (!claim.silent) reportError(text(shell::kMultiplexRefused));
    return false;
  }
  if (claim.mutex == 1) mutex_.create(kFirstInstanceMutex);
  if (claim.mutex == 2) mutex_.create(kSecondInstanceMutex);
  return true;
}

void MainWindow::applyStoredOptions() {
  // A damaged field falls back to its default, field by field. The stop
  // hotkey is only remembered: it is registered while a run lasts.
  const shell::OptionSettings stored = shell::readOptionSettings(host_.settings());
  stopHotkey_ = stored.stop;
  // A chord another program holds simply stays unregistered.
  hotkeys_->set(shell::kPlayHotkey, stored.play);
  hotkeys_->set(shell::kRecordHotkey, stored.record);
  hotkeys_->set(shell::kTrayHotkey, stored.tray);
  // The launch-menu hotkey is read straight from its own key, spelled as it stands, and gets its
  // own default when the key is missing or damaged.
  hotkeys_->set(shell::kLaunchMenuHotkey, shell::readHotkeySetting(setting(u"LunchMenuHotKey"),
                                                                   shell::defaultHotkey(shell::kLaunchMenuHotkey)));
}

bool MainWindow::firstShow() {
  using shell::StartMode;
  SettingsFile& settings = host_.settings();
  // Checked before any write below, so firstRun tells whether a settings file existed when the
  // program started.
  const bool anySettings = platform_.fileExists(settings.perUserFile()) || platform_.fileExists(settings.exeFolderFile());
  if (static_cast<int>(mode()) <= 5 && mode() != StartMode::kScript) {
    // Probing that the settings file can be written moves it to the
    // per-user folder when the program's folder is read-only.
    settings.write(u"SET", u"test", u"0");
    settings.deleteKey(u"SET", u"test");
  }
  // Encode and build modes are not served by this window. Build mode with an output folder leaves
  // the message in $KOV_TEMP$.ERR inside that folder; otherwise the message is shown. Both end
  // with exit code 1.
  if (mode() == StartMode::kEncode || mode() == StartMode::kBuild) {
    const u16 message = text(shell::kContainerModes);
    if (mode() == StartMode::kBuild && !options_.outputPath.empty()) {
      u16 folder = options_.outputPath;
      if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
      writeTextFile(folder + u"$KOV_TEMP$.ERR", encodeText(message, WriteEncoding::AnsiOrUtf8, platform_), platform_);
    } else {
      reportError(message);
    }
    exitCode_ = 1;
    return false;
  }
  // A script start writes no startup defaults, so the stored settings stay as they are.
  if (mode() != StartMode::kScript) {
    shell::StartupFacts facts;
    facts.primary = primaryWorkArea();
    facts.firstRun = !anySettings;
    facts.japanese = japanese();
    facts.exeFolder = exeFolder_;
    facts.fileExists = [this](const u16& path) { return platform_.fileExists(path); };
    shell::writeStartupDefaults(settings, facts);
  }
  placeFromSettings();
  // Recording is started by a posted message, so it runs inside run()'s message loop.
  if (mode() == StartMode::kRecord) {
    PostMessageW(window_, kMsgStartRecording, 0, 0);
    return true;
  }
  if (mode() == StartMode::kHandOverPlay || mode() == StartMode::kHandOverLoad) {
    // Both hand-over modes load the script here first, so a bad path ends the start with exit code
    // 1 before anything is handed over.
    if (!loadLaunchText(launchText_, shell::PathMode::kCurrentDirectory, u'\r')) {
      exitCode_ = 1;
      return false;
    }
    if (mode() == StartMode::kHandOverLoad) launchText_.clear();
    // With another instance running, the launch text goes to it through SetFile, and the message
    // tells it the mode. This instance then ends without setting exitCode_.
    const std::vector<HWND> others = otherMainWindows(window_);
    if (!others.empty()) {
      // The other instance reads the launch text with blanks between the
      // arguments; quotes keep an argument with blanks in one piece.
      settings.write(u"SET", u"SetFile", launchTextOf(launch_, u' '));
      PostMessageW(others.front(), kMsgHandOver, static_cast<WPARAM>(mode()), 0);
      return false;
    }
    // With no other instance to receive it, this one carries on as a normal start with the script
    // already loaded.
    options_.mode = StartMode::kNormal;
  }
  if (!claimInstance()) {
    exitCode_ = 1;
    return false;
  }
  // May replace launchText_ and set restartPlay_. Both are read at the end of this method.
  restoreAfterRestart();
  if (mode() == StartMode::kNormal) {
    applyStoredOptions();
    taskbarCreated_ = TrayIcon::taskbarCreatedMessage();
    shown_ = true;
    if (setting(u"TaskTrayStart") == u"1") {
      PostMessageW(window_, kMsgIntoTray, 0, 0);
    } else {
      // Topmost, shown and brought forward with Play focused, so Enter or P plays at once.
      SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      ShowWindow(window_, SW_SHOW);
      bringToFront(window_, false, window_);
      SetFocus(buttons_[2]);
    }
    PostMessageW(window_, kMsgBuildMenus, 0, 0);
  } else {
    // A run started with a script argument shows nothing of the window:
    // it stays off the screen with its buttons hidden.
    for (HWND b : buttons_) ShowWindow(b, SW_HIDE);
    SetWindowPos(window_, nullptr, 0, -999999, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    // applyStoredOptions, which otherwise sets this, runs only in normal mode, so other starts
    // read the stop hotkey here.
    stopHotkey_ = storedStopHotkey();
  }
  // Playing is posted rather than called, so it starts from the message loop once the window is
  // fully set up.
  if (!launchText_.empty() || restartPlay_) PostMessageW(window_, kMsgPlayLaunch, 0, 0);
  return true;
}

void MainWindow::restoreAfterRestart() {
  SettingsFile& settings = host_.settings();
  const std::optional<shell::RestartRecord> record =
      shell::parseRestartRecord(settings.read(u"EXTR_SECTION", u"COM_REFILE"));
  if (!record) return;
  restartPlay_ = record->playAgain;
  // A stored launch text replaces the command line's. Its paths are resolved against the program
  // folder and split by '\r', as reExecute wrote them.
  if (!record->launchText.empty()) {
    launchText_.clear();
    loadLaunchText(record->launchText, shell::PathMode::kExeFolder, u'\r');
  }
  // The saved log sits in the settings file's folder. Its lines go back into the log window, and
  // the window takes its old bounds only when both sizes are positive. The file is then deleted.
  const u16 folder = folderWithSeparator(settings.resolve(u""));
  const u16 saved = folder + u"SV_COM_H.TMP";
  if (platform_.fileExists(saved)) {
    const TextFileLines lines = readTextFileLines(saved, platform_);
    LogWindow& log = host_.logWindow();
    for (const u16& line : lines.lines) log.print(line);
    if (HWND h = log.handle()) {
      if (record->width > 0 && record->height > 0)
        SetWindowPos(h, nullptr, record->left, record->top, record->width, record->height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowTextW(h, wide(record->logCaption));
    }
    platform_.deleteFile(saved);
  }
  // Once a record was read, the section is erased, so the next start does not restore it again.
  settings.eraseSection(u"EXTR_SECTION");
  if (startForeground_ && IsWindow(startForeground_)) SetForegroundWindow(startForeground_);
}

int MainWindow::run() {
  if (!create()) return 1;
  // Embedded use skips the start sequence and goes straight to the message loop.
  if (!options_.embedded) {
    if (!firstShow()) {
      // A start that ends early still runs closingSteps, which releases any mutex that was taken.
      closingSteps();
      return exitCode_;
    }
  }
  MSG msg;
  // GetMessageW returns -1 on error, which ends the loop just as WM_QUIT does.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Only key presses on the window or its direct children count, and only while Ctrl is up. A
    // matched key is swallowed by turning it into WM_NULL, and the button's command is posted
    // instead.
    if (msg.message == WM_KEYDOWN && msg.hwnd && (msg.hwnd == window_ || GetParent(msg.hwnd) == window_)) {
      // L, S, P, R and O press their buttons.
      for (int i = 0; i < 5; ++i) {
        if (msg.wParam == static_cast<WPARAM>(kButtonKeys[i]) && IsWindowEnabled(buttons_[i]) &&
            !(GetKeyState(VK_CONTROL) & 0x8000)) {
          PostMessageW(window_, WM_COMMAND, kButtonIds[i], 0);
          msg.message = WM_NULL;
        }
      }
      if (msg.message == WM_NULL) continue;
    }
    // Gives Tab between the buttons and Enter through DM_GETDEFID.
    if (IsDialogMessageW(window_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return exitCode_;
}

// --- Loading and playing ---------------------------------------------------

bool MainWindow::loadLaunchText(const u16& text, shell::PathMode mode, char16_t separator) {
  try {
    // Parsing may throw. The catch below turns any std::exception into a message and a false
    // result.
    ScriptLaunch launch =
        shell::parseLaunchText(text, mode, separator, exeFolder_, platform_.currentDirectory());
    // An empty path and a missing file both report file-not-found with the path as parsed.
    if (launch.path.empty() || !platform_.fileExists(launch.path)) {
      reportError(kova::text(fe::kFileNotFound, launch.path));
      return false;
    }
    launch_ = std::move(launch);
    const u16 folder = folderWithSeparator(launch_.path);
    // The script's folder becomes the current directory. Later kCurrentDirectory parsing and the
    // load and save dialogs start from there.
    if (!folder.empty()) platform_.setCurrentDirectory(folder);
    host_.scriptLoaded(launch_.path);
    setCaption(host_.mainWindowCaption());
    // Play becomes available. Save is turned off, since the loaded script is not a recording.
    EnableWindow(buttons_[2], TRUE);
    EnableWindow(buttons_[1], FALSE);
    return true;
  } catch (const std::exception& ex) {
    reportError(kova::text(shell::kLoadException, fromUtf8(ex.what())));
    return false;
  }
}

void MainWindow::setCaption(const u16& caption) {
  host_.setCaption(caption);
  SetWindowTextW(window_, wide(caption));
}

void MainWindow::playAfterStart() {
  // Runs from kMsgPlayLaunch. With no launch text, as in a restart that plays again, the script
  // already loaded is played.
  stopHotkey_ = storedStopHotkey();
  const bool loaded = launchText_.empty() || loadLaunchText(launchText_, shell::PathMode::kCurrentDirectory, u'\r');
  if (loaded) play();
  // A script start closes after its one run. Any start whose load fails closes too, whatever its
  // mode.
  if (!loaded || mode() == shell::StartMode::kScript) PostMessageW(window_, WM_CLOSE, 0, 0);
}

// A missing or damaged setting gives the stop hotkey's documented default
// (Alt+F2), also in a run started with a script, which writes no defaults.
shell::HotkeySetting MainWindow::storedStopHotkey() {
  return shell::readHotkeySetting(setting(u"StopHotKey"), shell::defaultHotkey(shell::kStopHotkey));
}

void MainWindow::enterRunState(RunState state) {
  // A run started with a script argument only notes its state; the form
  // shows there when the script asks for it (STOPFORM).
  const bool script = mode() == shell::StartMode::kScript;
  if (!script) {
    RECT r{};
    GetWindowRect(window_, &r);
    // The form is placed at the main window's top-left corner, while the window itself is hidden
    // for the run.
    stopForm_.placeAt(r.left, r.top);
  }
  // The form is shown only outside script mode and only when StopForm is not "1".
  stopForm_.enter(state, host_.caption(), !script && setting(u"StopForm") != u"1");
}

void MainWindow::play() {
  // Reached from the button, the play hotkey, drops and hand-overs. While a run is playing or
  // paused, these calls do nothing.
  if (stopForm_.state() == RunState::kPlaying || stopForm_.state() == RunState::kPaused) return;
  if (launch_.path.empty()) return;
  if (mode() != shell::StartMode::kScript && !inTray_) ShowWindow(window_, SW_HIDE);
  enterRunState(RunState::kPlaying);
  // The stop hotkey is registered only for the length of the run. leaveRun clears it.
  hotkeys_->set(shell::kStopHotkey, stopHotkey_);
  EnableWindow(buttons_[2], FALSE);
  try {
    // Returns when the run ends. Only a script start takes the result as the process exit code.
    const int code = player_.play(launch_);
    if (mode() == shell::StartMode::kScript) exitCode_ = code;
  } catch (const std::exception& ex) {
    reportError(text(shell::kPlayException, fromUtf8(ex.what())));
  }
  platform_.stopSound();
  // About 220 ms of sleeps, with messages pumped, before the run state is left.
  pumpWithSleeps(11, 20);
  leaveRun();
}

void MainWindow::leaveRun() {
  stopForm_.enter(RunState::kIdle, host_.caption(), false);
  // Whether this instance held the stop hotkey is noted before it is cleared, so other instances
  // are told it is free only when it was.
  const bool stopHeld = hotkeys_->registered(shell::kStopHotkey);
  hotkeys_->clear(shell::kStopHotkey);
  EnableWindow(buttons_[2], TRUE);
  // A restart asked for during the run is carried out now, through a posted message, after the run
  // is over.
  if (restartPending_) {
    restartPending_ = false;
    PostMessageW(window_, kMsgReExecute, restartPlayAgain_ ? 1 : 0, 0);
  }
  // closeAfterRun_ is set by WM_CLOSE during a run, so a close asked for then happens now.
  if (closeAfterRun_) {
    PostMessageW(window_, WM_CLOSE, 0, 0);
  } else if (mode() == shell::StartMode::kNormal && !inTray_) {
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    SetFocus(buttons_[2]);
  }
  if (stopHeld) announceStopHotkeyFree(window_, stopHotkey_);
}

void MainWindow::waitHotkeyReleased(shell::HotkeySetting setting) {
  // Waits up to 61 rounds of 50 ms, about 3 s, for the hotkey's keys to be let go before play
  // starts.
  for (int k = 0; k < 61 && hotkeyHeld(setting); ++k) {
    Sleep(50);
    pumpMessages(1);
  }
}

// --- ShellOwner -------------------------------------------------------------

void MainWindow::restartRequested(bool playAgain) {
  // Only noted here. leaveRun posts kMsgReExecute once the run has ended.
  restartPending_ = true;
  restartPlayAgain_ = playAgain;
}

void MainWindow::suspendHotkeysForKey(int32_t key) { hotkeys_->suspendForKey(key); }
void MainWindow::resumeHotkeys() { hotkeys_->resume(); }

void MainWindow::stopFormVisible(bool visible) {
  // Placed only once. placed() keeps a later call from moving a form that already has a position.
  if (visible && !stopForm_.placed() && mode() == shell::StartMode::kScript) {
    // A hidden run shows the stop form where the main window would stand.
    const shell::Place at = shell::mainWindowPlace(setting(u"Position"), {0, 0}, designedWidth_, designedHeight_,
                                                   virtualDesktop());
    stopForm_.placeAt(at.left, at.top);
    if (HWND h = stopForm_.handle()) SetWindowTextW(h, wide(host_.caption()));
  }
  stopForm_.setVisible(visible);
}

// --- Buttons and the tool menu ----------------------------------------------

void MainWindow::command(UINT id) {
  // Most commands act only when idle. Play checks its own state, and the tool programs, help,
  // about and exit work in any state.
  const bool idle = stopForm_.state() == RunState::kIdle;
  switch (id) {
    case kCmdLoad: if (idle) loadByDialog(); break;
    case kCmdSave: if (idle) saveRecording(); break;
    case kCmdPlay: play(); break;
    case kCmdRecord: if (idle) reportError(text(shell::kRecorderMissing)); break;
    case kCmdTool: {
      if (!idle) break;
      RECT r{};
      GetWindowRect(buttons_[4], &r);
      // The menu opens 5 pixels right of and 20 below the Tool button's top-left corner.
      popUpToolMenu(POINT{r.left + 5, r.top + 20});
      break;
    }
    case kCmdTray: if (idle) (inTray_ ? outOfTray() : intoTray()); break;
    case kCmdOptions: if (idle) showOptions(); break;
    case kCmdLaunchMenuSetting: break;  // the launch-menu settings dialog hooks in here
    case kCmdWebRec: startToolProgram(0); break;
    case kCmdKov2Exe: startToolProgram(1); break;
    case kCmdDebugger: startToolProgram(2); break;
    case kCmdHelp: openHelp(); break;
    case kCmdAbout: showAboutBox(window_, host_.versionText()); break;
    case kCmdExit: PostMessageW(window_, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void MainWindow::loadByDialog() {
  const std::optional<u16> chosen = askScriptToLoad(window_, platform_.currentDirectory());
  if (chosen) loadLaunchText(*chosen, shell::PathMode::kExeFolder, u' ');
}

void MainWindow::saveRecording() {
  // A recording that trims to nothing counts as no data, and the save dialog is not shown.
  if (trimCtl(recording_).empty()) {
    reportError(text(shell::kNoValidData));
    return;
  }
  const std::optional<u16> path = askScriptToSave(window_, platform_.currentDirectory());
  if (!path) return;
  EncodeOptions options;
  // In the Japanese layout, yen signs are written as backslashes.
  options.yenToBackslash = japanese();
  if (!writeTextFile(*path, encodeText(recording_, WriteEncoding::AnsiOrUtf8, platform_, options), platform_)) {
    reportError(text(fe::kFileNotFound, *path));
    return;
  }
  // The saved file becomes the loaded script, with no parameters and no repeat, ready to play.
  launch_ = ScriptLaunch{};
  launch_.path = *path;
  host_.scriptLoaded(*path);
  setCaption(host_.mainWindowCaption());
  EnableWindow(buttons_[2], TRUE);
}

void MainWindow::popUpToolMenu(POINT at) {
  // Only one pop-up at a time. trackMenu sets menuOpen_ for as long as a menu is open.
  if (menuOpen_) return;
  HMENU menu = CreatePopupMenu();
  const auto add = [&](UINT id, const Msg& caption, UINT flags = 0) {
    AppendMenuW(menu, MF_STRING | flags, id, wide(text(caption)));
  };
  add(kCmdTray, inTray_ ? shell::kMenuOutOfTray : shell::kMenuIntoTray);
  add(kCmdOptions, shell::kMenuOptions, optionsOpen_ ? MF_GRAYED : 0);
  // The launch submenu is offered only when the window is out of the tray.
  if (!inTray_) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    HMENU launchMenu = CreatePopupMenu();
    AppendMenuW(launchMenu, MF_STRING, kCmdLaunchMenuSetting, wide(text(shell::kMenuLaunchMenuSetting)));
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(launchMenu),
                wide(text(shell::kMenuLaunchMenu)));
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kCmdWebRec, shell::kMenuWebRec);
  add(kCmdKov2Exe, shell::kMenuKov2Exe);
  add(kCmdDebugger, shell::kMenuDebugger);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kCmdHelp, shell::kMenuHelp);
  add(kCmdAbout, shell::kMenuAbout);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(kCmdExit, shell::kMenuExit);
  // A dismissed menu returns 0. A chosen id goes through command just like a button click.
  if (const UINT chosen = trackMenu(menu, TPM_RIGHTBUTTON, at)) command(chosen);
}

UINT MainWindow::trackMenu(HMENU menu, UINT flags, POINT at) {
  menuOpen_ = true;
  // A pop-up menu closes with a click elsewhere only when its owner is the
  // foreground window; the null message afterwards lets it close at once.
  SetForegroundWindow(window_);
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | flags, at.x, at.y, 0, window_, nullptr));
  PostMessageW(window_, WM_NULL, 0, 0);
  menuOpen_ = false;
  // DestroyMenu also destroys the attached launch submenu.
  DestroyMenu(menu);
  return chosen;
}

void MainWindow::showLaunchMenu(POINT at) {
  // The launch entries are added by the launch menu; its settings entry
  // is always there.
  if (menuOpen_) return;
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kCmdLaunchMenuSetting, wide(text(shell::kMenuLaunchMenuSetting)));
  if (const UINT chosen = trackMenu(menu, 0, at)) command(chosen);
}

void MainWindow::startToolProgram(int which) {
  // 0 maps to WebRec and 1 to Kov2Exe; any other value gives Debugger.
  const shell::ToolProgram tool = which == 0   ? shell::ToolProgram::kWebRec
                                  : which == 1 ? shell::ToolProgram::kKov2Exe
                                               : shell::ToolProgram::kDebugger;
  const shell::ToolLaunch launch =
      shell::toolLaunch(tool, exeFolder_, launch_.path, !launch_.path.empty() && platform_.fileExists(launch_.path));
  if (!platform_.fileExists(launch.program)) {
    reportError(text(shell::kProgramMissing, launch.program));
    return;
  }
  ProcessStart start;
  start.command = launch.commandLine;
  start.show = WindowShow::Normal;
  // A failed start reports the same missing-program message as a missing file.
  if (!platform_.startProcess(start)) reportError(text(shell::kProgramMissing, launch.program));
}

void MainWindow::openHelp() {
  const u16 help = exeFolder_ + u"kova.chm";
  if (!platform_.fileExists(help)) {
    reportError(text(shell::kProgramMissing, help));
    return;
  }
  ShellExecuteW(window_, L"open", wide(help), nullptr, wide(exeFolder_), SW_SHOWNORMAL);
}

void MainWindow::showOptions() {
  // While the dialog is up, optionsOpen_ also greys the Options menu entry.
  if (optionsOpen_) return;
  optionsOpen_ = true;
  // The schedule dialog hooks in with the scheduler.
  if (runOptionsDialog(window_, host_.settings(), {})) applyStoredOptions();
  optionsOpen_ = false;
}

// --- Hotkeys, tray, drop, hand-overs ------------------------------------------

void MainWindow::hotkey(int id) {
  const RunState state = stopForm_.state();
  switch (id) {
    case shell::kStopHotkey: {
      // During a recording, the stop hotkey just ends it.
      if (state == RunState::kRecording) {
        stopForm_.enter(RunState::kIdle, host_.caption(), false);
        break;
      }
      // pressStop works out the new stopRequest level from the current one, and whether to bring
      // the main window and the stop form forward.
      const shell::StopPress press = shell::pressStop(player_.engine().stopRequest);
      if (press.bringToFront) {
        bringToFront(window_, false, window_);
        bringToFront(stopForm_.handle(), false, window_);
      }
      player_.engine().stopRequest = press.level;
      break;
    }
    case shell::kPlayHotkey:
      // While playing, the play hotkey pauses and lifts the input lock for the wait. While paused,
      // it resumes, restores the lock and lets go of the inputs the script holds.
      if (state == RunState::kPlaying) {
        enterRunState(RunState::kPaused);
        if (automation::InputSystem* in = automation::hostInputSystem())
          automation::liftLockForWait(player_.engine().runContext(), *in);
      } else if (state == RunState::kPaused) {
        enterRunState(RunState::kPlaying);
        if (automation::InputSystem* in = automation::hostInputSystem()) {
          automation::restoreLockAfterWait(player_.engine().runContext(), *in);
          for (const u16& entry : player_.engine().heldInputs) automation::releaseHeldEntry(*in, entry);
        }
      } else if (state == RunState::kIdle) {
        // From idle, it waits until the hotkey's keys are let go, then plays only if Play is
        // enabled.
        waitHotkeyReleased(shell::readHotkeySetting(setting(u"PlayHotKey"), shell::defaultHotkey(shell::kPlayHotkey)));
        if (IsWindowEnabled(buttons_[2])) play();
      }
      break;
    case shell::kRecordHotkey:
      if (state == RunState::kIdle && IsWindowEnabled(buttons_[3])) command(kCmdRecord);
      break;
    case shell::kTrayHotkey:
      if (state == RunState::kIdle) (inTray_ ? outOfTray() : intoTray());
      break;
    case shell::kLaunchMenuHotkey: {
      if (state != RunState::kIdle) break;
      bringToFront(window_, false, window_);
      POINT cursor{};
      GetCursorPos(&cursor);
      // The primary screen's centre is passed to launchMenuPoint along with the cursor, for the
      // LUNCHMENU Position setting to choose from.
      const int cx = GetSystemMetrics(SM_CXSCREEN) / 2, cy = GetSystemMetrics(SM_CYSCREEN) / 2;
      const shell::Point at = shell::launchMenuPoint(host_.settings().read(u"LUNCHMENU", u"Position"),
                                                     {cursor.x, cursor.y}, {cx, cy});
      showLaunchMenu(POINT{at.x, at.y});
      break;
    }
    default: break;
  }
}

void MainWindow::intoTray() {
  if (inTray_) return;
  ShowWindow(window_, SW_HIDE);
  inTray_ = true;
  tray_->add(host_.caption());
  // Not topmost while hidden in the tray. outOfTray makes it topmost again.
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainWindow::outOfTray() {
  if (!inTray_) return;
  inTray_ = false;
  tray_->remove();
  // While closing, the icon is removed but the window stays hidden.
  if (closing_) return;
  ShowWindow(window_, SW_SHOW);
  bringToFront(window_, false, window_);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainWindow::trayCallback(LPARAM mouseMessage) {
  // Tray clicks are ignored while a run or a recording is active.
  if (stopForm_.state() != RunState::kIdle) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDOWN: showLaunchMenu(cursor); break;
    case WM_LBUTTONDBLCLK: outOfTray(); break;
    case WM_RBUTTONDOWN: popUpToolMenu(cursor); break;
    default: break;
  }
}

void MainWindow::dropped(HDROP drop) {
  wchar_t first[MAX_PATH * 4] = {};
  // Only the first of several dropped files is used. DragFinish frees the drop handle, so it runs
  // before any return.
  const UINT length = DragQueryFileW(drop, 0, first, MAX_PATH * 4);
  DragFinish(drop);
  if (length == 0 || stopForm_.state() != RunState::kIdle) return;
  // A dropped shortcut is judged by its target.
  const u16 target = resolveShortcut(fromWide(first));
  // The target, not its arguments, must be a script.
  const size_t kov = findNoCase(target, u".KOV");
  // ".KOV" must end the target or be followed by a blank. For example, "x.kov -R2" passes, while
  // "x.kovz" and a folder named "y.kov" do not.
  const bool script = kov != u16::npos && (kov + 4 == target.size() || target[kov + 4] == u' ') &&
                      !platform_.directoryExists(target);
  if (!script) {
    reportError(text(shell::kNotKovaFile));
    return;
  }
  if (loadLaunchText(target, shell::PathMode::kExeFolder, u' ')) play();
}

void MainWindow::handOver(WPARAM handMode) {
  SettingsFile& settings = host_.settings();
  // SetFile is read and deleted at once, so a handed text is used only once, even when this
  // instance is busy and ignores it.
  const u16 handed = settings.read(u"SET", u"SetFile");
  settings.deleteKey(u"SET", u"SetFile");
  if (handed.empty() || stopForm_.state() != RunState::kIdle) return;
  if (!loadLaunchText(handed, shell::PathMode::kExeFolder, u' ')) return;
  if (handMode == 1) {
    // Played at once: a script handed over to be played does not wait for
    // anything else to start it.
    PostMessageW(window_, WM_COMMAND, kCmdPlay, 0);
  }
}

void MainWindow::stopHotkeyFree(WPARAM modifier, LPARAM key) {
  // The freed stop hotkey is taken only during an active run by an instance that lacks it, and
  // only when the freed chord is the one this instance uses.
  if (stopForm_.state() == RunState::kIdle || hotkeys_->registered(shell::kStopHotkey)) return;
  if (stopHotkey_.modifier != static_cast<int>(modifier) || stopHotkey_.key != static_cast<int>(key)) return;
  hotkeys_->set(shell::kStopHotkey, stopHotkey_);
}

// --- Re-execution and Exit --------------------------------------------------------

void MainWindow::reExecute(bool playAgain) {
  // restarting_ keeps closingSteps from saving the window position and tray state.
  restarting_ = true;
  closingSteps();
  pumpMessages(100);
  SettingsFile& settings = host_.settings();
  // A script start that does not play again just exits. Every other case writes the restart record
  // and starts a new process first.
  if (!(mode() == shell::StartMode::kScript && !playAgain)) {
    shell::RestartRecord record;
    record.playAgain = playAgain;
    if (host_.hasLogWindow()) {
      // The log window's bounds and caption always go into the record. Its lines are saved to
      // SV_COM_H.TMP only when the window is visible and has lines.
      if (HWND log = host_.logWindow().handle()) {
        RECT r{};
        GetWindowRect(log, &r);
        record.left = r.left;
        record.top = r.top;
        record.width = r.right - r.left;
        record.height = r.bottom - r.top;
        wchar_t caption[256] = {};
        GetWindowTextW(log, caption, 256);
        record.logCaption = fromWide(caption);
        const std::deque<u16>& lines = host_.logWindow().lines().lines();
        if (IsWindowVisible(log) && !lines.empty()) {
          const std::vector<u16> all(lines.begin(), lines.end());
          writeTextFile(folderWithSeparator(settings.resolve(u"")) + u"SV_COM_H.TMP",
                        encodeLines(all, WriteEncoding::Utf8, platform_), platform_);
        }
      }
    }
    // Joined with '\r', the separator restoreAfterRestart uses to parse it back.
    if (!launch_.path.empty()) record.launchText = launchTextOf(launch_, u'\r');
    settings.write(u"EXTR_SECTION", u"COM_REFILE", shell::formatRestartRecord(record));
    ShowWindow(window_, SW_HIDE);
    if (host_.hasLogWindow()) ShowWindow(host_.logWindow().handle(), SW_HIDE);
    stopForm_.setVisible(false);
    ProcessStart start;
    start.command = u"\"" + platform_.executablePath() + u"\"";
    if (mode() == shell::StartMode::kScript) start.command += u" KOVA_REBOOT_$2";
    platform_.startProcess(start);
  }
  mutex_.release();
  // ExitProcess ends the process here, without returning to run() and without running destructors.
  ExitProcess(0);
}

void MainWindow::closingSteps() {
  // Runs at most once. closed_ guards the several paths that call it.
  if (closed_) return;
  closed_ = true;
  closing_ = true;
  // Asks any run to end.
  player_.engine().stopRequest = 1;
  mutex_.release();
  // Noted before clearAll, so other instances are told only when this one held the stop hotkey.
  const bool stopHeld = hotkeys_ && hotkeys_->registered(shell::kStopHotkey);
  if (hotkeys_) hotkeys_->clearAll();
  // Position and tray state are saved only for a window that was shown, that is a normal start,
  // and not during a restart. For example, left 1680 and top 900 are stored as "1680,900".
  if (window_ && shown_ && !restarting_) {
    const bool wasInTray = inTray_;
    // The tray icon is removed first. With closing_ already set, outOfTray leaves the window
    // hidden.
    if (inTray_) outOfTray();
    RECT r{};
    GetWindowRect(window_, &r);
    host_.settings().write(u"SET", u"Position", toU16(r.left) + u"," + toU16(r.top));
    host_.settings().write(u"SET", u"TaskTrayStart", wasInTray ? u"1" : u"0");
  }
  if (stopHeld) announceStopHotkeyFree(window_, stopHotkey_);
}

void MainWindow::reportError(const u16& message) {
  // The message box beeps as it appears.
  host_.showMessage(message);
}

// --- Messages -------------------------------------------------------------------

LRESULT CALLBACK MainWindow::buttonProcedure(HWND h, UINT message, WPARAM w, LPARAM l) {
  const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_USERDATA));
  // Right clicks on a button go to the main window as WM_CONTEXTMENU at the cursor, so the tool
  // menu opens there as well. All other messages reach the button's original procedure.
  if (message == WM_CONTEXTMENU || message == WM_RBUTTONUP) {
    POINT at{};
    GetCursorPos(&at);
    if (HWND parent = GetParent(h)) PostMessageW(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(parent),
                                                 MAKELPARAM(at.x, at.y));
    return 0;
  }
  return CallWindowProcW(original, h, message, w, l);
}

LRESULT CALLBACK MainWindow::procedure(HWND h, UINT message, WPARAM w, LPARAM l) {
  // The pointer passed to CreateWindowExW is stored on WM_NCCREATE, and window_ is set before
  // CreateWindowExW returns. Messages that arrive before that go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* window = reinterpret_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    window->window_ = h;
  }
  if (MainWindow* window = self(h)) return window->handle(message, w, l);
  return DefWindowProcW(h, message, w, l);
}

LRESULT MainWindow::handle(UINT message, WPARAM w, LPARAM l) {
  // taskbarCreated_ stays 0 until a normal start sets it, so other starts never match here.
  if (taskbarCreated_ != 0 && message == taskbarCreated_) {
    // The taskbar was made anew: the icon goes back in.
    if (inTray_) tray_->add(host_.caption());
    return 0;
  }
  switch (message) {
    case WM_COMMAND:
      // Buttons send BN_CLICKED, and menus and posted commands have a high word of 0.
      if (HIWORD(w) == BN_CLICKED || HIWORD(w) == 0) command(LOWORD(w));
      return 0;
    case WM_CONTEXTMENU: {
      if (stopForm_.state() != RunState::kIdle) return 0;
      // The coordinates are signed because screen positions left of or above the primary monitor
      // are negative. (-1, -1) means the keyboard opened the menu, so the cursor position is used
      // instead.
      POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      if (at.x == -1 && at.y == -1) GetCursorPos(&at);
      popUpToolMenu(POINT{at.x + 5, at.y + 20});
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      ClientToScreen(window_, &at);
      // A right click on the window itself is turned into screen coordinates and then follows the
      // context-menu path.
      return handle(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_), MAKELPARAM(at.x, at.y));
    }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // The window has no menu bar: Alt and F10 do nothing.
      if (w == VK_MENU || w == VK_F10) return 0;
      break;
    case WM_SYSCOMMAND:
      // Keeps Alt-key menu activation from starting, since the window has no menu bar.
      if ((w & 0xFFF0) == SC_KEYMENU) return 0;
      // kCmdMinimize is the system menu entry put in place by replaceMinimizeEntry.
      if (LOWORD(w) == kCmdMinimize) {
        ShowWindow(window_, SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_SIZE:
      // The minimize entry is disabled while minimized and enabled again when restored.
      if (w == SIZE_MINIMIZED) enableMinimizeEntry(window_, false);
      else if (w == SIZE_RESTORED) enableMinimizeEntry(window_, true);
      break;
    case WM_HOTKEY: hotkey(static_cast<int>(w)); return 0;
    case WM_DROPFILES: dropped(reinterpret_cast<HDROP>(w)); return 0;
    case kMsgPlayLaunch: playAfterStart(); return 0;
    case kMsgStartRecording:
      // Recording comes with the recorder; "/rec" ends at once until then.
      reportError(text(shell::kRecorderMissing));
      PostMessageW(window_, WM_CLOSE, 0, 0);
      return 0;
    case kMsgTrayCallback: trayCallback(l); return 0;
    case kMsgIntoTray: intoTray(); return 0;
    case kMsgHandOver: handOver(w); return 0;
    case kMsgBuildMenus: {
      // The launch menu and the schedule table are built here; the table
      // holds MaxNumber slots (40 to 400).
      return 0;
    }
    case kMsgStopHotkeyFree: stopHotkeyFree(w, l); return 0;
    case kMsgReExecute: reExecute(w != 0); return 0;
    case WM_CLOSE:
      if (stopForm_.state() == RunState::kPlaying || stopForm_.state() == RunState::kPaused) {
        // A run is under way: it is asked to stop, and the window closes
        // when it has.
        closeAfterRun_ = true;
        player_.engine().stopRequest = 1;
        return 0;
      }
      // Not during a run: the closing steps run, and the window is destroyed.
      closingSteps();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      automation::setOwnForm(automation::OwnForm::kMainWindow, 0);
      // Ends run()'s message loop, and run() then returns exitCode_.
      PostQuitMessage(exitCode_);
      return 0;
    case WM_NCDESTROY:
      // Clears the stored pointer, so self() returns null for any message after this one.
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      return 0;
    case DM_GETDEFID:
      // Enter presses Play.
      return MAKELRESULT(kCmdPlay, DC_HASDEFID);
    default: break;
  }
  return DefWindowProcW(window_, message, w, l);
}

}  // namespace kova::win
