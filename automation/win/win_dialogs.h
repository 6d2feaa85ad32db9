#pragma once
// The Windows dialogs behind DialogSystem, one file each: the message box,
// the input box, the selection box, the pop-up menu and the balloon. What
// lasts for a run (the balloon, the last pop-up menu) is WinDialogState,
// held by the run's automation state and destroyed with it.

#include <windows.h>

#include <optional>
#include <vector>

#include "automation/dialog_system.h"

namespace kova::automation {

// Window classes of the dialogs, found by other programs (tests, drivers).
inline constexpr const wchar_t* kMessageBoxClass = L"TFMSGDLG.UNICODECLASS";
inline constexpr const wchar_t* kInputBoxClass = L"TFINPBOX.UNICODECLASS";
inline constexpr const wchar_t* kSelectBoxClass = L"TFSECTBOX.UNICODECLASS";
inline constexpr const wchar_t* kBalloonClass = L"TFFUKIDSI.UNICODECLASS";

struct WinDialogState final : DialogRunState {
  WinDialogState() = default;
  WinDialogState(const WinDialogState&) = delete;
  WinDialogState& operator=(const WinDialogState&) = delete;
  ~WinDialogState() override;

  // The balloon and what it shows (its request; `balloonShown` false while
  // hidden by an empty text).
  HWND balloon = nullptr;
  HFONT balloonFont = nullptr;
  std::optional<BalloonRequest> balloonRequest;
  BalloonShape balloonShape;
  bool balloonShown = false;

  // The pop-up menu of the last call, kept while its items stay the same,
  // and the hidden window that owns it while it is open.
  std::vector<u16> menuItems;
  HMENU menu = nullptr;
  HWND menuOwner = nullptr;

  // Selection boxes open now: the balloon does not push itself above them.
  int selectBoxesOpen = 0;
};

// The run's dialog state, made with the first use.
WinDialogState& dialogState(RunContext& run);

int32_t showMessageBox(RunContext& run, const MessageBoxRequest& request);
std::optional<u16> showInputBox(RunContext& run, const InputBoxRequest& request);
SelectBoxAnswer showSelectBox(RunContext& run, const SelectBoxRequest& request);
int64_t showPopupMenu(RunContext& run, const PopupMenuRequest& request);
void showBalloon(RunContext& run, const BalloonRequest& request);
void destroyBalloon(WinDialogState& state);

}  // namespace kova::automation
