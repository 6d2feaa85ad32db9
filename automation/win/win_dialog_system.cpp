// The Windows DialogSystem: each call goes to its dialog's file; the run's
// dialog state lives in the run's automation state.

#include "automation/win/win_dialogs.h"
#include "automation/window_ids.h"

namespace kova::automation {

// Destroys the balloon with its timer and font, then the kept pop-up menu and its owner window,
// each only if it was made.
WinDialogState::~WinDialogState() {
  destroyBalloon(*this);
  if (menu) DestroyMenu(menu);
  if (menuOwner) DestroyWindow(menuOwner);
}

// Made on first use and held by the run's automation state, so it lives and dies with the run.
WinDialogState& dialogState(RunContext& run) {
  AutomationState& s = automationState(run);
  if (!s.dialogs) s.dialogs = std::make_unique<WinDialogState>();
  return static_cast<WinDialogState&>(*s.dialogs);
}

namespace {

class WinDialogSystem final : public DialogSystem {
 public:
  int32_t messageBox(RunContext& run, const MessageBoxRequest& request) override {
    return showMessageBox(run, request);
  }
  std::optional<u16> inputBox(RunContext& run, const InputBoxRequest& request) override {
    return showInputBox(run, request);
  }
  SelectBoxAnswer selectBox(RunContext& run, const SelectBoxRequest& request) override {
    WinDialogState& state = dialogState(run);
    // Raised for the whole time the box is open, so the balloon's paint and timer do not push it
    // above the box; nested boxes count up.
    ++state.selectBoxesOpen;
    SelectBoxAnswer answer = showSelectBox(run, request);
    --state.selectBoxesOpen;
    return answer;
  }
  int64_t popupMenu(RunContext& run, const PopupMenuRequest& request) override {
    return showPopupMenu(run, request);
  }
  void balloon(RunContext& run, const BalloonRequest& request) override { showBalloon(run, request); }
};

}  // namespace

// One instance for the process, built on the first call and shared by every run; per-run state
// stays in dialogState.
DialogSystem* hostDialogSystem() {
  static WinDialogSystem system;
  return &system;
}

}  // namespace kova::automation
