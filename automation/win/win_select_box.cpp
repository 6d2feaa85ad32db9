// SLCTBOX's window: the message above one control per item (buttons, check
// boxes, radio buttons) or one combo box or list, an OK button for all but
// the buttons, and with a time-out a thin bar at the bottom that counts
// down in steps of 200 ms. Items that would make buttons, check boxes or
// radio buttons taller than the screen are shown in a list instead (with
// several choices for check boxes): the answer is the same. In a list of
// several choices a click ticks or unticks an item.

#include <algorithm>

#include "automation/win/win_dialog_form.h"
#include "automation/win/win_dialogs.h"

namespace kova::automation {

namespace {

constexpr int kMargin = 10;
// Each item control's id is kItemIdBase plus its index, so a push-button click maps straight back
// to its item in the WM_COMMAND handler.
constexpr int kItemIdBase = 1000;  // + the item's index (buttons, boxes)
constexpr int kChoiceId = 20;      // the combo box or the list
constexpr int kBarHeight = 6;
constexpr UINT_PTR kCountDownTimer = 1;
// Caps the list's height in rows; the list scrolls for the rest.
constexpr int kMaxListRows = 16;

}  // namespace

// An answer left default-constructed is returned when the window cannot be made; otherwise the
// handler fills answer.how and answer.chosen from OK, a button click, a double click, Cancel or
// the time-out.
SelectBoxAnswer showSelectBox(RunContext& run, const SelectBoxRequest& request) {
  SelectBoxAnswer answer;
  DialogForm form(kSelectBoxClass, request.common);
  if (!form.handle()) return answer;
  const SIZE most = form.maxClientSize();
  const size_t count = request.items.size();

  // Sizes.
  int widest = 0;
  for (const u16& item : request.items) widest = std::max<int>(widest, form.measure(item).cx);
  SIZE message = request.message.empty() ? SIZE{0, 0} : form.measure(request.message);
  if (message.cx > most.cx - 2 * kMargin) message = form.measure(request.message, most.cx - 2 * kMargin);
  const int buttonHeight = std::max(23, form.lineHeight() + 10);
  const int boxHeight = std::max(20, form.lineHeight() + 4);
  const int okWidth = std::max<int>(75, form.measure(request.okCaption).cx + 16);
  // Room for the count-down bar plus a 4-pixel gap, and zero without a time-out, which also leaves
  // WM_PAINT to the default handling.
  const int barSpace = request.timeoutSeconds > 0 ? kBarHeight + 4 : 0;

  SelectKind kind = request.kind;
  bool severalInList = kind == SelectKind::kList;
  const int pitch = (kind == SelectKind::kButtons ? buttonHeight : boxHeight) + 4;
  // The height of everything but the items: margins, message, gaps, OK row and bar. With no
  // message, no time-out and buttonHeight 23 it is 10+0+8+23+10+0+8 = 59.
  const int fixed = kMargin + static_cast<int>(message.cy) + 8 + buttonHeight + kMargin + barSpace + 8;
  // The product is taken in 64 bits so a huge item count cannot overflow. With pitch 27, fixed 59
  // and a 700-pixel screen, 24 items need 707 pixels and so become a list; only check boxes keep
  // several choices there, while buttons and radio buttons become a single-choice list.
  if ((kind == SelectKind::kButtons || kind == SelectKind::kCheckBoxes ||
       kind == SelectKind::kRadioButtons) &&
      static_cast<int64_t>(count) * pitch + fixed > most.cy) {
    severalInList = kind == SelectKind::kCheckBoxes;
    kind = SelectKind::kList;
  }
  // Extra width beyond the widest item text, for the frame, check mark or scroll bar the control
  // draws beside it.
  int chrome = 16;  // a push button's frame
  if (kind == SelectKind::kCheckBoxes || kind == SelectKind::kRadioButtons)
    chrome = GetSystemMetrics(SM_CXMENUCHECK) + 8;
  else if (kind == SelectKind::kComboBox || kind == SelectKind::kList)
    chrome = GetSystemMetrics(SM_CXVSCROLL) + 12;
  const SelectWidths widths = selectWidths(widest + chrome, message.cx);
  const int clientWidth = std::min<int>(widths.client, most.cx);
  const int itemWidth = std::min<int>(widths.item, clientWidth - 2 * kMargin);
  // Items are centred in the client area.
  const int itemLeft = (clientWidth - itemWidth) / 2;

  // The message and the items.
  int y = kMargin;
  if (!request.message.empty()) {
    form.add(L"STATIC", request.message, SS_LEFT | SS_NOPREFIX, kMargin, y,
             std::min<int>(message.cx + 2, clientWidth - 2 * kMargin), message.cy, 0);
    y += message.cy + 8;
  }
  HWND choice = nullptr;
  std::vector<HWND> boxes;
  HWND focus = nullptr;
  switch (kind) {
    case SelectKind::kButtons:
    case SelectKind::kCheckBoxes:
    case SelectKind::kRadioButtons: {
      const DWORD style = kind == SelectKind::kButtons      ? BS_PUSHBUTTON
                          : kind == SelectKind::kCheckBoxes ? BS_AUTOCHECKBOX
                                                            : BS_AUTORADIOBUTTON;
      const int height = kind == SelectKind::kButtons ? buttonHeight : boxHeight;
      for (size_t i = 0; i < count; ++i) {
        // Every control but the second and later radio buttons starts a group, so all radio
        // buttons share one group in which checking one unchecks the others.
        const DWORD group = i == 0 || kind != SelectKind::kRadioButtons ? WS_GROUP : 0;
        HWND h = form.add(L"BUTTON", request.items[i], style | WS_TABSTOP | group, itemLeft, y, itemWidth,
                          height, kItemIdBase + static_cast<int>(i));
        boxes.push_back(h);
        if (!focus) focus = h;
        y += pitch;
      }
      break;
    }
    case SelectKind::kComboBox: {
      // The height given to a drop-down-list combo includes its dropped list of 1 to 20 rows, so y
      // is then advanced by the window's actual closed height, not by this value.
      const int rows = static_cast<int>(std::min<size_t>(std::max<size_t>(count, 1), 20));
      choice = form.add(L"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, itemLeft, y, itemWidth,
                        boxHeight + 4 + rows * form.lineHeight(), kChoiceId);
      for (const u16& item : request.items)
        SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      RECT r{};
      GetWindowRect(choice, &r);
      y += (r.bottom - r.top) + 8;
      focus = choice;
      break;
    }
    case SelectKind::kList: {
      const int free = most.cy - fixed - 4;
      const int rowHeight = form.lineHeight();
      // Rows are the smallest of the item count, kMaxListRows and what fits in the free height,
      // but at least 1: 50 items of 16-pixel rows with 600 free pixels give min(50, 16, 37) = 16.
      const int rows = std::max(1, std::min<int>({static_cast<int>(std::min<size_t>(count, 100000)),
                                                  kMaxListRows, std::max(1, free / std::max(rowHeight, 1))}));
      choice = form.add(L"LISTBOX", u"",
                        LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP |
                            (severalInList ? LBS_MULTIPLESEL : 0),
                        itemLeft, y, itemWidth, rows * rowHeight + 4, kChoiceId);
      // Redraw stays off while the items go in, so the list is not repainted once per item.
      SendMessageW(choice, WM_SETREDRAW, FALSE, 0);
      for (const u16& item : request.items)
        SendMessageW(choice, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      SendMessageW(choice, WM_SETREDRAW, TRUE, 0);
      y += rows * rowHeight + 4 + 8;
      focus = choice;
      break;
    }
  }
  if (kind != SelectKind::kButtons) {
    HWND ok = form.add(L"BUTTON", request.okCaption, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
                       clientWidth - kMargin - okWidth, y, okWidth, buttonHeight, IDOK);
    form.defaultId = IDOK;
    y += buttonHeight + 8;
    // Focus is still empty only when there are no item controls, as with zero check boxes.
    if (!focus) focus = ok;
  }
  const int barTop = y;
  form.setClientSizeAndPlace(clientWidth, barTop + barSpace);

  // The answer from the controls (OK).
  const auto readChoice = [&] {
    answer.how = SelectBoxAnswer::How::kChosen;
    if (kind == SelectKind::kComboBox) {
      const LRESULT i = SendMessageW(choice, CB_GETCURSEL, 0, 0);
      if (i >= 0) answer.chosen.push_back(static_cast<size_t>(i));
    } else if (kind == SelectKind::kList && severalInList) {
      const LRESULT n = SendMessageW(choice, LB_GETSELCOUNT, 0, 0);
      if (n > 0) {
        std::vector<int> selected(static_cast<size_t>(n));
        const LRESULT got = SendMessageW(choice, LB_GETSELITEMS, static_cast<WPARAM>(n),
                                         reinterpret_cast<LPARAM>(selected.data()));
        // Keeps only the indices actually returned; a negative error result leaves none.
        selected.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
        // Several-choice indices are reported in ascending item order.
        std::sort(selected.begin(), selected.end());
        for (int i : selected) answer.chosen.push_back(static_cast<size_t>(i));
      }
    } else if (kind == SelectKind::kList) {
      const LRESULT i = SendMessageW(choice, LB_GETCURSEL, 0, 0);
      if (i >= 0) answer.chosen.push_back(static_cast<size_t>(i));
    } else {
      for (size_t i = 0; i < boxes.size(); ++i)
        if (SendMessageW(boxes[i], BM_GETCHECK, 0, 0) == BST_CHECKED) answer.chosen.push_back(i);
    }
  };

  const ULONGLONG started = GetTickCount64();
  // Starts full so the bar is drawn whole before the first tick; it is repainted only when the
  // fraction changes.
  double shownFraction = 1;
  if (request.timeoutSeconds > 0) SetTimer(form.handle(), kCountDownTimer, 200, nullptr);
  form.handler = [&](UINT message, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    switch (message) {
      case WM_COMMAND: {
        const int id = LOWORD(w);
        // Item ids only answer for push buttons; check boxes and radio buttons just toggle until
        // OK.
        if (kind == SelectKind::kButtons && id >= kItemIdBase && id < kItemIdBase + static_cast<int>(count)) {
          answer.how = SelectBoxAnswer::How::kChosen;
          answer.chosen = {static_cast<size_t>(id - kItemIdBase)};
          form.end();
        } else if (id == IDOK && kind != SelectKind::kButtons) {
          readChoice();
          form.end();
        } else if (id == kChoiceId && kind == SelectKind::kList && !severalInList &&
                   HIWORD(w) == LBN_DBLCLK) {
          readChoice();
          form.end();
        } else if (id == IDCANCEL) {
          answer.how = SelectBoxAnswer::How::kCancelled;
          form.end();
        }
        return 0;
      }
      case WM_TIMER: {
        if (w != kCountDownTimer) return std::nullopt;
        const double left =
            timeoutFractionLeft(request.timeoutSeconds, static_cast<int64_t>(GetTickCount64() - started));
        // Running out of time discards any ticks or selection already made.
        if (left <= 0) {
          answer.how = SelectBoxAnswer::How::kTimedOut;
          answer.chosen.clear();
          form.end();
        } else if (left != shownFraction) {
          shownFraction = left;
          // Only the bar's strip is invalidated, so the controls are not repainted every 200 ms.
          RECT bar{0, barTop, clientWidth, barTop + barSpace};
          InvalidateRect(form.handle(), &bar, TRUE);
        }
        return 0;
      }
      case WM_PAINT: {
        if (barSpace == 0) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(form.handle(), &ps);
        RECT client{};
        GetClientRect(form.handle(), &client);
        // The frame spans the client width less both margins; the fill sits inside its 1-pixel
        // border. A 300-pixel client gives width 280, and at fraction 0.5 a fill 139 pixels wide
        // from x = 11.
        const int width = client.right - 2 * kMargin;
        RECT frame{kMargin, barTop, kMargin + width, barTop + kBarHeight};
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT fill{kMargin + 1, barTop + 1, kMargin + 1 + static_cast<int>((width - 2) * shownFraction),
                  barTop + kBarHeight - 1};
        FillRect(dc, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
        EndPaint(form.handle(), &ps);
        return 0;
      }
      default:
        return std::nullopt;
    }
  };
  // A window ended any other way than by the handler (for example a run that is stopping) counts
  // as cancelled.
  if (!form.runModal(run, focus)) {
    answer.how = SelectBoxAnswer::How::kCancelled;
    answer.chosen.clear();
  }
  // Without a time-out no timer was set and this call has nothing to stop.
  KillTimer(form.handle(), kCountDownTimer);
  // The handler captures this function's locals by reference, so it is cleared before they go out
  // of scope.
  form.handler = nullptr;
  return answer;
}

}  // namespace kova::automation
