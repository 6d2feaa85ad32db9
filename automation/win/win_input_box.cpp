// INPUT's window: the prompt, a one-line edit (masked with "*" for a
// password), OK and Cancel. Files dropped on the box go into the edit: the
// first drop replaces its text with the files' paths, later drops append
// them; several paths are separated by a blank, and a path holding a
// blank is put in double quotes.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>

#include "automation/win/win_dialog_form.h"
#include "automation/win/win_dialogs.h"

namespace kova::automation {

namespace {

constexpr int kMargin = 12;
constexpr int kEditId = 10;

u16 droppedPaths(HDROP drop) {
  u16 paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(length);
    u16 path(reinterpret_cast<const char16_t*>(name.c_str()), name.size());
    if (path.find(u' ') != u16::npos) path = u"\"" + path + u"\"";
    if (!paths.empty()) paths += u" ";
    paths += path;
  }
  return paths;
}

u16 windowText(HWND h) {
  const int length = GetWindowTextLengthW(h);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), length + 1)));
  return u16(reinterpret_cast<const char16_t*>(text.c_str()), text.size());
}

}  // namespace

std::optional<u16> showInputBox(RunContext& run, const InputBoxRequest& request) {
  DialogForm form(kInputBoxClass, request.common);
  if (!form.handle()) return std::nullopt;
  const SIZE most = form.maxClientSize();
  // A prompt is cut as a message box's text is, and wrapped to the screen.
  const u16 promptText = messageBoxText(request.prompt);
  SIZE prompt = form.measure(promptText);
  if (prompt.cx > most.cx - 2 * kMargin) prompt = form.measure(promptText, most.cx - 2 * kMargin);
  const int buttonHeight = std::max(23, form.lineHeight() + 10);
  const int buttonWidth = std::max<int>(
      75, std::max(form.measure(request.okCaption).cx, form.measure(request.cancelCaption).cx) + 16);
  const int editHeight = form.lineHeight() + 8;
  const int promptHeight = std::max(
      0, std::min<int>(prompt.cy, most.cy - (kMargin + 6 + editHeight + 10 + buttonHeight + kMargin)));
  // The edit is at least as wide as the prompt.
  const int editWidth = std::max<int>(300, prompt.cx + 12);
  const int clientWidth = std::min<int>(
      most.cx,
      std::max<int>({editWidth + 2 * kMargin, static_cast<int>(prompt.cx) + 18, 2 * buttonWidth + 8 + 32}));
  const int editTop = kMargin + promptHeight + 6;
  const int buttonTop = editTop + editHeight + 10;
  form.add(L"STATIC", promptText, SS_LEFT | SS_NOPREFIX, kMargin, kMargin,
           std::min<int>(prompt.cx + 2, clientWidth - 2 * kMargin), promptHeight, 0);
  HWND edit = form.add(L"EDIT", request.initialText,
                       WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (request.password ? ES_PASSWORD : 0),
                       kMargin, editTop, clientWidth - 2 * kMargin, editHeight, kEditId, WS_EX_CLIENTEDGE);
  if (request.password) SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  // OK and Cancel, 16 pixels from the right edge.
  const int cancelLeft = clientWidth - 16 - buttonWidth;
  form.add(L"BUTTON", request.okCaption, WS_TABSTOP | BS_DEFPUSHBUTTON, cancelLeft - 8 - buttonWidth,
           buttonTop, buttonWidth, buttonHeight, IDOK);
  form.add(L"BUTTON", request.cancelCaption, WS_TABSTOP | BS_PUSHBUTTON, cancelLeft, buttonTop, buttonWidth,
           buttonHeight, IDCANCEL);
  form.defaultId = IDOK;
  form.setClientSizeAndPlace(clientWidth, buttonTop + buttonHeight + kMargin);
  DragAcceptFiles(form.handle(), TRUE);

  std::optional<u16> answer;
  bool dropped = false;
  form.handler = [&](UINT message, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
      if (LOWORD(w) == IDOK) answer = windowText(edit);
      form.end();
      return 0;
    }
    if (message == WM_DROPFILES) {
      HDROP drop = reinterpret_cast<HDROP>(w);
      const u16 paths = droppedPaths(drop);
      DragFinish(drop);
      const u16 now = dropped ? windowText(edit) : u16();
      const u16 text = now.empty() ? paths : now + u" " + paths;
      SetWindowTextW(edit, reinterpret_cast<const wchar_t*>(text.c_str()));
      dropped = true;
      return 0;
    }
    return std::nullopt;
  };
  if (!form.runModal(run, edit)) answer.reset();
  form.handler = nullptr;
  return answer;
}

}  // namespace kova::automation
