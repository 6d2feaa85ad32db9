// MSGBOX's window: the text in a label with its links laid over it as blue
// underlined texts that open with the shell's "open" verb, and the row of
// buttons. A text too large for the screen is shown in a scrolled
// read-only box instead (without links).

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>

#include "automation/win/win_dialog_form.h"
#include "automation/win/win_dialogs.h"

namespace kova::automation {

namespace {

constexpr int kButtonIdBase = 100;  // + the button's place in kButtonOrder
constexpr int kLinkIdBase = 1000;   // + the link's number
constexpr int kLabelLeft = 16, kLabelTop = 12;

const wchar_t* wide(const u16& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

int orderIndex(int32_t button) {
  for (int i = 0; i < 7; ++i)
    if (kButtonOrder[i] == button) return i;
  return 2;
}

}  // namespace

int32_t showMessageBox(RunContext& run, const MessageBoxRequest& request) {
  const u16 text = messageBoxText(request.text);
  const std::vector<int32_t> buttons = messageBoxButtons(request.buttons);
  win::GdiObject<HFONT> linkFont;  // outlives the form whose links use it
  DialogForm form(kMessageBoxClass, request.common);
  if (!form.handle()) return kBtnCancel;

  // Sizes: the label, the widest caption, the buttons' height.
  const SIZE label = form.measure(text);
  int captionWidth = 0;
  for (int32_t b : buttons)
    captionWidth = std::max<int>(captionWidth, form.measure(request.captions[orderIndex(b)]).cx);
  const int buttonHeight = std::max(23, form.lineHeight() + 10);
  const SIZE most = form.maxClientSize();
  const int chrome = kLabelTop + 12 + buttonHeight + 12;
  const bool scrolled = label.cx + 2 * kLabelLeft > most.cx || label.cy + chrome > most.cy;
  int labelWidth = label.cx + 2, labelHeight = label.cy;
  if (scrolled) {
    labelWidth = std::min<int>(labelWidth + GetSystemMetrics(SM_CXVSCROLL) + 8, most.cx - 2 * kLabelLeft);
    labelHeight = std::min<int>(labelHeight + GetSystemMetrics(SM_CYHSCROLL) + 8, most.cy - chrome);
  }
  const ButtonRow row =
      messageBoxButtonRow(std::max(labelWidth + 2 * kLabelLeft, 0), buttons.size(), captionWidth);
  const int buttonTop = kLabelTop + std::max<int>(labelHeight, 0) + 12;
  form.setClientSizeAndPlace(row.clientWidth, std::max(buttonTop + buttonHeight + 12, labelHeight + 48));

  // The links come first: above the label in the order of siblings.
  std::vector<u16> targets;
  if (!scrolled && !request.noLink) {
    const std::vector<MessageLink> links = findMessageLinks(text);
    if (!links.empty()) linkFont.reset(createDialogFont(request.common.font, true));
    for (const MessageLink& link : links) {
      const int left = kLabelLeft + (link.lead.empty() ? 0 : form.measure(link.lead).cx);
      const int top = kLabelTop + link.line * form.lineHeight();
      const SIZE size = measureText(linkFont ? linkFont.get() : form.font(), link.target);
      // 3 pixels narrower and lower than the link's text: the label beneath
      // shows the same letters there, and the letter after the link (a
      // comma) stays uncovered.
      HWND h = form.add(L"STATIC", link.target, SS_NOTIFY | SS_NOPREFIX | WS_CLIPSIBLINGS, left, top,
                        std::max<int>(1, size.cx - 3), std::max<int>(1, size.cy - 3),
                        kLinkIdBase + static_cast<int>(targets.size()));
      if (h && linkFont) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont.get()), FALSE);
      targets.push_back(link.target);
    }
  }
  if (scrolled) {
    HWND box = form.add(
        L"EDIT", u"",
        ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL | WS_BORDER,
        kLabelLeft, kLabelTop, labelWidth, labelHeight, 0);
    SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide(text)));
    SendMessageW(box, EM_SETSEL, 0, 0);
  } else {
    form.add(L"STATIC", text, SS_LEFT | SS_NOPREFIX | WS_CLIPSIBLINGS, kLabelLeft, kLabelTop, labelWidth,
             labelHeight, 0);
  }

  // The row; with a focus asked for no button is the default one.
  HWND focus = nullptr;
  for (size_t k = 0; k < buttons.size(); ++k) {
    const int id = kButtonIdBase + orderIndex(buttons[k]);
    const bool isDefault = request.focus == 0 && k == 0;
    HWND b = form.add(L"BUTTON", request.captions[static_cast<size_t>(orderIndex(buttons[k]))],
                      WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                      row.firstLeft + static_cast<int>(k) * row.pitch, buttonTop, row.buttonWidth,
                      buttonHeight, id);
    if (k == 0 || buttons[k] == request.focus) {
      if (!focus || buttons[k] == request.focus) focus = b;
    }
    if (isDefault) form.defaultId = id;
  }

  int32_t result = kBtnCancel;
  HCURSOR hand = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
  form.handler = [&](UINT message, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    switch (message) {
      case WM_COMMAND: {
        const int id = LOWORD(w);
        if (id >= kButtonIdBase && id < kButtonIdBase + 7) {
          result = kButtonOrder[id - kButtonIdBase];
          form.end();
        } else if (id == IDOK) {
          // Enter without a default button: the focused button answers.
          const int focused = GetDlgCtrlID(GetFocus());
          if (GetParent(GetFocus()) == form.handle() && focused >= kButtonIdBase &&
              focused < kButtonIdBase + 7) {
            result = kButtonOrder[focused - kButtonIdBase];
            form.end();
          }
        } else if (id == IDCANCEL) {
          result = kBtnCancel;  // Escape, also without a Cancel button
          form.end();
        } else if (id >= kLinkIdBase && id < kLinkIdBase + static_cast<int>(targets.size()) &&
                   HIWORD(w) == STN_CLICKED) {
          ShellExecuteW(form.handle(), L"open", wide(targets[static_cast<size_t>(id - kLinkIdBase)]), nullptr,
                        nullptr, SW_SHOWNORMAL);
        }
        return 0;
      }
      case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(l));
        if (id < kLinkIdBase) return std::nullopt;
        HDC dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      case WM_SETCURSOR:
        if (GetDlgCtrlID(reinterpret_cast<HWND>(w)) >= kLinkIdBase && hand) {
          SetCursor(hand);
          return TRUE;
        }
        return std::nullopt;
      default:
        return std::nullopt;
    }
  };
  if (!form.runModal(run, focus)) result = kBtnCancel;
  form.handler = nullptr;
  return result;
}

}  // namespace kova::automation
