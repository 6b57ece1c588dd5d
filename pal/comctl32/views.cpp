// List views and tree views: their items, selection and notifications.

#include <algorithm>
#include <utility>
#include <memory>
#include <set>
#include <vector>

#include <winbase.h>
#include "pal/base/path.h"
#include "pal/comctl32/comctl32_internal.h"

using pal::comctl::DropState;
using pal::comctl::NotifyParent;
using pal::comctl::StateFor;

namespace {

// Rows are 17 pixels high below a 24-pixel header (report view).
constexpr int kListHeader = 24;
// With these sizes row 0 covers y 24 to 40 and row 1 starts at 41. HitRow and LVM_GETITEMRECT both
// count from here and must agree.
constexpr int kListRow = 17;

// The texts list always has at least one entry, so texts[0] can be read without a check; subitem
// texts are added only when they are set.
struct ListItem {
  std::vector<WString> texts{WString()};  // the item's, then its subitems'
  int image = -1;
  LPARAM param = 0;
  UINT state = 0;
};

struct ListColumn {
  LVCOLUMNW info{};
  WString text;
};

// Everything one list view keeps. There is no scroll position, so a row's place follows from its
// index alone. The image lists are plain handles that the control stores and hands back.
struct ListViewState {
  std::vector<ListItem> items;
  std::vector<ListColumn> columns;
  DWORD extended = 0;
  HIMAGELIST images[3] = {};
  int anchor = -1;  // where a Shift range starts: the row last clicked or moved to alone

  // A negative int turned into WPARAM becomes a huge number, so this one comparison also rejects
  // -1, such as an anchor that was never set.
  bool Valid(WPARAM index) const { return static_cast<size_t>(index) < items.size(); }
};

// Returns the parent's answer. For LVN_ITEMCHANGING nonzero means refused, and for
// LVN_DELETEALLITEMS it means that no notification per item is wanted.
LRESULT NotifyItem(HWND hwnd, UINT code, int index, UINT oldState, UINT newState, UINT changed, LPARAM param) {
  NMLISTVIEW block{};
  block.iItem = index;
  block.uOldState = oldState;
  block.uNewState = newState;
  block.uChanged = changed;
  block.lParam = param;
  return NotifyParent(hwnd, code, &block.hdr);
}

// Changes one item's state as Windows does: the parent may refuse the
// change (LVN_ITEMCHANGING), then hears it done (LVN_ITEMCHANGED).
bool ChangeItemState(HWND hwnd, ListViewState& state, size_t index, UINT value, UINT mask) {
  // This reference is good only up to the first notification: a handler may insert or delete items
  // and move the vector's storage. After that the code goes through state.items[index] again.
  ListItem& item = state.items[index];
  // Only bits in mask can change. With focused (1) and selected (2) both set, value 0 and mask 2
  // give (3 & ~2) | 0 = 1: still focused, no longer selected.
  const UINT next = (item.state & ~mask) | (value & mask);
  // A change that alters nothing succeeds without a word to the parent, so selecting a selected
  // row again sends no notifications.
  if (next == item.state) return true;
  const UINT old = item.state;
  if (NotifyItem(hwnd, LVN_ITEMCHANGING, static_cast<int>(index), old, next, LVIF_STATE, item.param)) return false;
  // In a single-selection list the other rows give up their selection before this one takes it,
  // each through its own pair of notifications. The nested calls only clear bits, which keeps the
  // recursion from going round.
  if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (GetWindowLongPtrW(hwnd, GWL_STYLE) & LVS_SINGLESEL)) {
    for (size_t other = 0; other < state.items.size(); ++other)
      if (other != index && (state.items[other].state & LVIS_SELECTED))
        ChangeItemState(hwnd, state, other, 0, LVIS_SELECTED);
  }
  // Focus belongs to one row whatever the list's style, so this loop does not depend on
  // LVS_SINGLESEL.
  if (next & LVIS_FOCUSED) {
    for (size_t other = 0; other < state.items.size(); ++other)
      if (other != index && (state.items[other].state & LVIS_FOCUSED))
        ChangeItemState(hwnd, state, other, 0, LVIS_FOCUSED);
  }
  // The handlers called above may have deleted items, so the index is checked again before it is
  // used.
  if (!state.Valid(index)) return false;
  state.items[index].state = next;
  NotifyItem(hwnd, LVN_ITEMCHANGED, static_cast<int>(index), old, next, LVIF_STATE, state.items[index].param);
  return true;
}

// Text goes to the given subitem, but image and param belong to the item as a whole and are taken
// only when iSubItem is 0. State is left to the callers, since a change on an existing item has to
// go through ChangeItemState.
void SetListItem(ListItem& item, const LVITEMW& in) {
  if (in.mask & LVIF_TEXT) {
    const size_t sub = static_cast<size_t>(std::max(in.iSubItem, 0));
    // Setting subitem 3 of an item that has one text grows the list to four, with empty strings in
    // between.
    if (item.texts.size() <= sub) item.texts.resize(sub + 1);
    // LPSTR_TEXTCALLBACKW is a marker value and not a readable address, so it must be ruled out
    // before a string is built from the pointer.
    item.texts[sub] = in.pszText && in.pszText != LPSTR_TEXTCALLBACKW ? WString(in.pszText) : WString();
  }
  if (in.iSubItem != 0) return;
  if (in.mask & LVIF_IMAGE) item.image = in.iImage;
  if (in.mask & LVIF_PARAM) item.param = in.lParam;
}

// The row at a point of the client area: -1 with where it lies when none.
int HitRow(HWND hwnd, const ListViewState& state, POINT at, UINT& flags) {
  RECT client{};
  GetClientRect(hwnd, &client);
  flags = 0;
  // Left or right can combine with above or below, so a point beyond a corner reports two flags.
  if (at.x < 0) flags |= LVHT_TOLEFT;
  if (at.x >= client.right) flags |= LVHT_TORIGHT;
  if (at.y < kListHeader) flags |= LVHT_ABOVE;
  if (at.y >= client.bottom) flags |= LVHT_BELOW;
  if (flags != 0) return -1;
  // The header was ruled out above, so the difference is never negative here. For example y = 60
  // gives (60 - 24) / 17 = 2, the third row.
  const size_t row = static_cast<size_t>((at.y - kListHeader) / kListRow);
  if (row >= state.items.size()) {
    flags = LVHT_NOWHERE;
    return -1;
  }
  flags = LVHT_ONITEMLABEL;
  return static_cast<int>(row);
}

// Selects the rows first to last and no other, and focuses `focus`.
void SelectRows(HWND hwnd, ListViewState& state, int first, int last, int focus) {
  // Rows outside the range are cleared first, and rows inside it that are already selected are
  // left alone, so the parent hears only of real changes.
  for (size_t i = 0; i < state.items.size(); ++i) {
    const bool inside = static_cast<int>(i) >= first && static_cast<int>(i) <= last;
    if (!inside && (state.items[i].state & LVIS_SELECTED)) ChangeItemState(hwnd, state, i, 0, LVIS_SELECTED);
  }
  // Validity is tested on every turn, because a handler may shorten the list while the range is
  // being selected.
  for (int i = first; i <= last && state.Valid(static_cast<WPARAM>(i)); ++i) {
    const UINT want = LVIS_SELECTED | (i == focus ? LVIS_FOCUSED : 0);
    ChangeItemState(hwnd, state, static_cast<size_t>(i), want, want);
  }
  // If the parent turned down selection and focus together, the focus is asked for once more by
  // itself.
  if (state.Valid(static_cast<WPARAM>(focus)) && !(state.items[static_cast<size_t>(focus)].state & LVIS_FOCUSED))
    ChangeItemState(hwnd, state, static_cast<size_t>(focus), LVIS_FOCUSED, LVIS_FOCUSED);
}

}  // namespace

namespace pal::comctl {

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateFor<ListViewState>(hwnd, msg);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto& items = state->items;
  switch (msg) {
    case WM_NCDESTROY:
      DropState<ListViewState>(hwnd);
      return 0;
    case WM_GETDLGCODE:
      // Tells the dialog manager to leave arrow keys and characters to the list instead of using
      // them to move between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LVM_INSERTITEMW: {
      auto in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in || in->iSubItem != 0 || in->iItem < 0) return -1;
      // An index past the end appends: asking for 1000 in a list of three inserts at 3, and the
      // returned value is the real position.
      const size_t at = std::min<size_t>(static_cast<size_t>(in->iItem), items.size());
      ListItem item;
      SetListItem(item, *in);
      // A new item takes its state directly, with no LVN_ITEMCHANGING, so the parent cannot refuse
      // it here.
      if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
      NotifyItem(hwnd, LVN_INSERTITEM, static_cast<int>(at), 0, 0, 0, items[at].param);
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETEITEM:
      if (!state->Valid(wParam)) return FALSE;
      // Sent while the item is still in the list, so the handler can read it and release whatever
      // its param refers to.
      NotifyItem(hwnd, LVN_DELETEITEM, static_cast<int>(wParam), 0, 0, 0, items[wParam].param);
      // Checked a second time because the handler may itself have removed items.
      if (state->Valid(wParam)) items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
      return TRUE;
    case LVM_DELETEALLITEMS:
      // A parent that answers TRUE takes no LVN_DELETEITEM per item.
      if (!NotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0))
        for (size_t i = 0; i < items.size(); ++i)
          NotifyItem(hwnd, LVN_DELETEITEM, static_cast<int>(i), 0, 0, 0, items[i].param);
      items.clear();
      return TRUE;
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(items.size());
    case LVM_SETITEMW:
    case LVM_GETITEMW: {
      auto in = reinterpret_cast<LVITEMW*>(lParam);
      if (!in || !state->Valid(static_cast<WPARAM>(in->iItem))) return FALSE;
      ListItem& item = items[static_cast<size_t>(in->iItem)];
      if (msg == LVM_SETITEMW) {
        SetListItem(item, *in);
        // Text, image and param are already stored by now; a refusal by the parent holds back only
        // the state.
        if (in->mask & LVIF_STATE) return ChangeItemState(hwnd, *state, static_cast<size_t>(in->iItem), in->state, in->stateMask);
        return TRUE;
      }
      const size_t sub = static_cast<size_t>(std::max(in->iSubItem, 0));
      if (in->mask & LVIF_TEXT) CopyText(sub < item.texts.size() ? item.texts[sub] : WString(), in->pszText, in->cchTextMax);
      if (in->mask & LVIF_IMAGE) in->iImage = item.image;
      if (in->mask & LVIF_PARAM) in->lParam = item.param;
      if (in->mask & LVIF_STATE) in->state = item.state & in->stateMask;
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return FALSE;
      if (static_cast<int>(wParam) == -1) {
        bool all = true;
        // The call stands before "&& all" so that one refusal does not keep the remaining items
        // from being tried; the result is TRUE only if every change went through.
        for (size_t i = 0; i < items.size(); ++i) all = ChangeItemState(hwnd, *state, i, in->state, in->stateMask) && all;
        return all;
      }
      if (!state->Valid(wParam)) return FALSE;
      return ChangeItemState(hwnd, *state, wParam, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE:
      return state->Valid(wParam) ? static_cast<LRESULT>(items[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM: {
      UINT wanted = 0;
      if (lParam & LVNI_SELECTED) wanted |= LVIS_SELECTED;
      if (lParam & LVNI_FOCUSED) wanted |= LVIS_FOCUSED;
      // The search starts after wParam, and -1 starts it at row 0. An item must have every wanted
      // bit, so asking for selected and focused finds a row that is both; with neither flag the
      // next row matches.
      for (size_t i = static_cast<size_t>(static_cast<int>(wParam) + 1); i < items.size(); ++i)
        if ((items[i].state & wanted) == wanted) return static_cast<LRESULT>(i);
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(items.begin(), items.end(), [](const ListItem& item) { return item.state & LVIS_SELECTED; });
    case LVM_GETITEMTEXTW: {
      auto in = reinterpret_cast<LVITEMW*>(lParam);
      if (!in || !state->Valid(wParam)) return 0;
      const size_t sub = static_cast<size_t>(std::max(in->iSubItem, 0));
      const ListItem& item = items[wParam];
      return CopyText(sub < item.texts.size() ? item.texts[sub] : WString(), in->pszText, in->cchTextMax);
    }
    case LVM_SETITEMTEXTW: {
      auto in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in || !state->Valid(wParam)) return FALSE;
      // The message names its row in wParam and does not rely on the caller's mask. The copy gets
      // a text-only mask so that no other member of the caller's structure is taken over.
      LVITEMW text = *in;
      text.mask = LVIF_TEXT;
      SetListItem(items[wParam], text);
      return TRUE;
    }
    case LVM_FINDITEMW: {
      auto find = reinterpret_cast<const LVFINDINFOW*>(lParam);
      if (!find) return -1;
      for (size_t i = static_cast<size_t>(static_cast<int>(wParam) + 1); i < items.size(); ++i) {
        // A param match is tried before a text match on each row, and the first row that fits
        // either one wins. As above, a start of -1 includes row 0.
        if ((find->flags & LVFI_PARAM) && items[i].param == find->lParam) return static_cast<LRESULT>(i);
        if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz) {
          const bool match = (find->flags & LVFI_PARTIAL) ? pal::path::StartsWithNoCase(items[i].texts[0], find->psz)
                                                          : pal::path::EqualNoCase(items[i].texts[0], find->psz);
          if (match) return static_cast<LRESULT>(i);
        }
      }
      return -1;
    }
    case LVM_INSERTCOLUMNW: {
      auto in = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!in) return -1;
      const size_t at = std::min<size_t>(wParam, state->columns.size());
      ListColumn column{*in, (in->mask & LVCF_TEXT) && in->pszText ? WString(in->pszText) : WString()};
      // The copied structure still points at the caller's buffer, which may be gone after this
      // message; the text lives in column.text instead.
      column.info.pszText = nullptr;
      state->columns.insert(state->columns.begin() + static_cast<std::ptrdiff_t>(at), std::move(column));
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
      if (wParam >= state->columns.size()) return FALSE;
      state->columns.erase(state->columns.begin() + static_cast<std::ptrdiff_t>(wParam));
      return TRUE;
    case LVM_GETCOLUMNW: {
      auto out = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!out || wParam >= state->columns.size()) return FALSE;
      const ListColumn& column = state->columns[wParam];
      if (out->mask & LVCF_WIDTH) out->cx = column.info.cx;
      if (out->mask & LVCF_FMT) out->fmt = column.info.fmt;
      if (out->mask & LVCF_TEXT) CopyText(column.text, out->pszText, out->cchTextMax);
      return TRUE;
    }
    case LVM_SETCOLUMNW: {
      auto in = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!in || wParam >= state->columns.size()) return FALSE;
      ListColumn& column = state->columns[wParam];
      if (in->mask & LVCF_WIDTH) column.info.cx = in->cx;
      if (in->mask & LVCF_FMT) column.info.fmt = in->fmt;
      if ((in->mask & LVCF_TEXT) && in->pszText) column.text = in->pszText;
      return TRUE;
    }
    case LVM_SETCOLUMNWIDTH:
      if (wParam >= state->columns.size()) return FALSE;
      state->columns[wParam].info.cx = static_cast<SHORT>(LOWORD(lParam));
      return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A mask of 0 means that all the bits are replaced. With mask 4 and value 0 only bit 4 is
      // cleared and the others stay.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      const DWORD previous = state->extended;
      state->extended = (state->extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return state->extended;
    case LVM_SETIMAGELIST:
      if (wParam > 2) return 0;
      return reinterpret_cast<LRESULT>(std::exchange(state->images[wParam], reinterpret_cast<HIMAGELIST>(lParam)));
    case LVM_GETIMAGELIST:
      return wParam > 2 ? 0 : reinterpret_cast<LRESULT>(state->images[wParam]);
    case LVM_ENSUREVISIBLE:
      // Nothing scrolls in this control, so all there is to do is check the index.
      return state->Valid(wParam) ? TRUE : FALSE;
    case LVM_GETITEMRECT: {
      auto rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || !state->Valid(wParam)) return FALSE;
      RECT client{};
      GetClientRect(hwnd, &client);
      // Row 2 starts at 24 + 2 * 17 = 58 and ends before 75.
      const int top = kListHeader + static_cast<int>(wParam) * kListRow;
      *rect = RECT{0, top, client.right, top + kListRow};
      return TRUE;
    }
    case LVM_HITTEST: {
      auto info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      const int row = HitRow(hwnd, *state, info->pt, info->flags);
      info->iItem = row;
      info->iSubItem = 0;
      return row;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click selects and focuses the row under the mouse, and only it;
      // with Ctrl it adds the row to the selection or takes it out, with
      // Shift it selects the rows from the anchor to it. A list of single
      // selection takes every click as a plain one.
      SetFocus(hwnd);
      UINT where = 0;
      // The coordinates are signed 16-bit halves: 0xFFFF means -1, left of or above the client
      // area, and not 65535.
      const int row = HitRow(hwnd, *state, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}, where);
      if (row < 0) return 0;
      const bool single = (GetWindowLongPtrW(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0;
      // A double click counts as a plain click even with Ctrl or Shift held.
      if (msg == WM_LBUTTONDBLCLK || single || !(wParam & (MK_CONTROL | MK_SHIFT))) {
        SelectRows(hwnd, *state, row, row, row);
        state->anchor = row;
      } else if (wParam & MK_SHIFT) {
        // The anchor stays put during Shift clicks, so a range can be drawn again from the same
        // end: with anchor 2, a click on 5 selects 2 to 5, and a following click on 1 selects 1 to
        // 2. If there is no usable anchor, the clicked row is the whole range.
        const int anchor = state->Valid(static_cast<WPARAM>(state->anchor)) ? state->anchor : row;
        SelectRows(hwnd, *state, std::min(anchor, row), std::max(anchor, row), row);
      } else {
        const bool selected = (items[static_cast<size_t>(row)].state & LVIS_SELECTED) != 0;
        // Both bits are in the mask, so a selected row loses its selection but still takes the
        // focus.
        ChangeItemState(hwnd, *state, static_cast<size_t>(row), (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
        state->anchor = row;
      }
      NotifyParent(hwnd, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
      return 0;
    }
    case WM_KEYDOWN: {
      // The parent hears every key first, then the arrows, Home, End and
      // the page keys move the focus and select the row they reach; Space
      // selects the focused row.
      NMLVKEYDOWN key{};
      key.wVKey = static_cast<WORD>(wParam);
      NotifyParent(hwnd, LVN_KEYDOWN, &key.hdr);
      // The handler may have destroyed the window, and the state with it, so the window must be
      // tested before items is touched.
      if (!IsWindow(hwnd) || items.empty()) return 0;
      int focused = -1;
      for (size_t i = 0; i < items.size() && focused < 0; ++i)
        if (items[i].state & LVIS_FOCUSED) focused = static_cast<int>(i);
      const int last = static_cast<int>(items.size()) - 1;
      RECT client{};
      GetClientRect(hwnd, &client);
      // Counts the whole rows below the header: a client height of 194 gives (194 - 24) / 17 = 10.
      // The minimum of 1 keeps the page keys moving in a very small window.
      const int page = std::max(1, (client.bottom - kListHeader) / kListRow);
      int target = -1;
      switch (wParam) {
        // When no row has the focus, these keys go to row 0; otherwise the target is held between
        // 0 and last.
        case VK_UP: target = focused < 0 ? 0 : std::max(focused - 1, 0); break;
        case VK_DOWN: target = focused < 0 ? 0 : std::min(focused + 1, last); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = last; break;
        case VK_PRIOR: target = focused < 0 ? 0 : std::max(focused - page, 0); break;
        case VK_NEXT: target = focused < 0 ? 0 : std::min(focused + page, last); break;
        case VK_SPACE: target = focused < 0 ? 0 : focused; break;
        default: return 0;
      }
      SelectRows(hwnd, *state, target, target, target);
      state->anchor = target;
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::comctl

// Tree views ----------------------------------------------------------------------------------------

namespace {

constexpr int kTreeRow = 16;
constexpr int kTreeIndent = 19;

// Parent and kids are plain pointers; the nodes are owned by TreeViewState. The parent of a
// top-level item is the hidden root, and only that root has a null parent.
struct TreeNode {
  WString text;
  int image = 0;
  int selectedImage = 0;
  LPARAM param = 0;
  UINT state = 0;
  int children = 0;  // cChildren as the program set it
  TreeNode* parent = nullptr;
  std::vector<TreeNode*> kids;
};

// The nodes vector owns the items, live holds the addresses that are valid as handles, and kids
// gives the order on screen. An item has to enter and leave all three together. Top-level items
// point at root, a member, so the state must stay at one address.
struct TreeViewState {
  std::vector<std::unique_ptr<TreeNode>> nodes;
  std::set<const TreeNode*> live;
  // Never handed out and not in live, so it is left out of TVM_GETCOUNT and cannot be reached as
  // an item.
  TreeNode root;
  TreeNode* caret = nullptr;
  HIMAGELIST images[3] = {};

  // Handles are item addresses supplied by the program, so they are looked up in live before
  // anything is read through them. Null and unknown handles give nullptr.
  TreeNode* Node(HTREEITEM item) {
    auto* node = reinterpret_cast<TreeNode*>(item);
    return live.count(node) ? node : nullptr;
  }
  // The items a person sees, top to bottom: children of expanded items only.
  std::vector<TreeNode*> Visible() {
    std::vector<TreeNode*> out;
    // Siblings are pushed in reverse so that the first one is on top. With A expanded over B and
    // C, and D after A, the result is A, B, C, D.
    std::vector<TreeNode*> stack(root.kids.rbegin(), root.kids.rend());
    while (!stack.empty()) {
      TreeNode* node = stack.back();
      stack.pop_back();
      out.push_back(node);
      if (node->state & TVIS_EXPANDED) stack.insert(stack.end(), node->kids.rbegin(), node->kids.rend());
    }
    return out;
  }
};

HTREEITEM Handle(TreeNode* node) { return reinterpret_cast<HTREEITEM>(node); }

// A null node gives an empty item, which is how a notification says that there was no old or no
// new selection. Text is not included, and the mask says so.
TVITEMW Describe(TreeNode* node) {
  TVITEMW item{};
  if (!node) return item;
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  item.hItem = Handle(node);
  item.state = node->state;
  item.lParam = node->param;
  return item;
}

LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, TreeNode* oldNode, TreeNode* newNode) {
  NMTREEVIEWW block{};
  block.action = action;
  block.itemOld = Describe(oldNode);
  block.itemNew = Describe(newNode);
  return NotifyParent(hwnd, code, &block.hdr);
}

// Moves the selection, or clears it when node is null. The parent may refuse beforehand;
// afterwards the caret and the TVIS_SELECTED bit are both changed before TVN_SELCHANGED, so a
// handler that asks for the selection gets the new one.
bool SelectNode(HWND hwnd, TreeViewState& state, TreeNode* node, UINT action) {
  if (node == state.caret) return true;
  if (NotifyTree(hwnd, TVN_SELCHANGINGW, action, state.caret, node)) return false;
  // Read only after the parent has answered, since deleting the old item in the handler sets the
  // caret to null.
  TreeNode* old = state.caret;
  if (old) old->state &= ~TVIS_SELECTED;
  state.caret = node;
  if (node) node->state |= TVIS_SELECTED;
  NotifyTree(hwnd, TVN_SELCHANGEDW, action, old, node);
  return true;
}

bool ExpandNode(HWND hwnd, TreeNode* node, UINT code) {
  // An item without kids can still be expanded if the program has set cChildren; it may then add
  // the children while it handles TVN_ITEMEXPANDING.
  if (node->kids.empty() && node->children == 0) return false;
  const bool expanded = (node->state & TVIS_EXPANDED) != 0;
  // TVE_TOGGLE (3) contains the bit of TVE_EXPAND (2), so it has to be recognised first or it
  // would always mean expand.
  const bool want = code == TVE_TOGGLE ? !expanded : (code & TVE_EXPAND) != 0;
  if (want == expanded) return true;
  // The parent is told what will really happen, expand or collapse, and not that a toggle was
  // asked for.
  const UINT action = want ? TVE_EXPAND : TVE_COLLAPSE;
  if (NotifyTree(hwnd, TVN_ITEMEXPANDINGW, action, nullptr, node)) return false;
  if (want)
    node->state |= TVIS_EXPANDED;
  else
    node->state &= ~TVIS_EXPANDED;
  NotifyTree(hwnd, TVN_ITEMEXPANDEDW, action, nullptr, node);
  return true;
}

void SetTreeItem(TreeNode& node, const TVITEMW& in) {
  // Written over the node's own text: a sheet sets every item's text again
  // after each change, and the text mostly fits where the last one was.
  if ((in.mask & TVIF_TEXT) && in.pszText != LPSTR_TEXTCALLBACKW) {
    if (in.pszText != nullptr)
      node.text.assign(in.pszText);
    else
      node.text.clear();
  }
  if (in.mask & TVIF_IMAGE) node.image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) node.selectedImage = in.iSelectedImage;
  if (in.mask & TVIF_PARAM) node.param = in.lParam;
  if (in.mask & TVIF_CHILDREN) node.children = in.cChildren;
  // State bits are merged under stateMask and written directly, with no notification; SelectNode
  // and ExpandNode are the ways that ask the parent.
  if (in.mask & TVIF_STATE) node.state = (node.state & ~in.stateMask) | (in.state & in.stateMask);
}

// Deletes the node with everything below it, each item's children first.
void DeleteNode(HWND hwnd, TreeViewState& state, TreeNode* node) {
  // Walks the tree with its own stack instead of recursion, so depth cannot exhaust the call
  // stack. Each item is pushed twice: the first visit queues its kids above it, the second records
  // it. For A with kids B and C the order is C, B, A.
  std::vector<std::pair<TreeNode*, bool>> stack{{node, false}};
  std::vector<TreeNode*> order;
  while (!stack.empty()) {
    auto [current, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      order.push_back(current);
      continue;
    }
    stack.emplace_back(current, true);
    for (TreeNode* kid : current->kids) stack.emplace_back(kid, false);
  }
  for (TreeNode* gone : order) {
    // The hidden root stands for "delete everything" and is not an item, so the parent hears
    // nothing about it.
    if (gone == &state.root) continue;
    // The handle is still in live during the notification, so a handler can query the item; only
    // afterwards does it become invalid. The memory is kept until the whole order has been gone
    // through.
    NotifyTree(hwnd, TVN_DELETEITEMW, 0, gone, nullptr);
    if (state.caret == gone) state.caret = nullptr;
    state.live.erase(gone);
  }
  if (node == &state.root) {
    state.root.kids.clear();
    state.nodes.clear();
    return;
  }
  auto& siblings = node->parent->kids;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  // Releases whatever is no longer in live. This has to come last, as node->parent is still read
  // just above.
  std::erase_if(state.nodes, [&](const std::unique_ptr<TreeNode>& owned) { return !state.live.count(owned.get()); });
}

}  // namespace

namespace pal::comctl {

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateFor<TreeViewState>(hwnd, msg);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      DropState<TreeViewState>(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_INSERTITEMW: {
      auto in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      if (!in) return 0;
      // No parent or TVI_ROOT means top level. Any other handle must be a live item, or the
      // insertion fails with 0.
      TreeNode* parent = (!in->hParent || in->hParent == TVI_ROOT) ? &state->root : state->Node(in->hParent);
      if (!parent) return 0;
      auto node = std::make_unique<TreeNode>();
      SetTreeItem(*node, in->item);
      node->parent = parent;
      auto& kids = parent->kids;
      auto at = kids.end();
      if (in->hInsertAfter == TVI_FIRST) {
        at = kids.begin();
      } else if (in->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling whose text is greater, so equal texts keep their order of
        // insertion. The comparison is by character value, and the place is right only if the
        // siblings are already sorted.
        at = std::find_if(kids.begin(), kids.end(), [&](const TreeNode* other) {
          return std::lexicographical_compare(node->text.begin(), node->text.end(), other->text.begin(), other->text.end());
        });
      } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter) {
        // If the named item is not among this parent's kids, at stays at the end and the new item
        // becomes the last child.
        auto after = std::find(kids.begin(), kids.end(), state->Node(in->hInsertAfter));
        if (after != kids.end()) at = after + 1;
      }
      // The address is taken before ownership moves into nodes. It stays valid as a handle when
      // that vector grows, because only the owning pointers are moved.
      TreeNode* raw = node.get();
      kids.insert(at, raw);
      state->live.insert(raw);
      state->nodes.push_back(std::move(node));
      return reinterpret_cast<LRESULT>(Handle(raw));
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lParam);
      TreeNode* node = (!item || item == TVI_ROOT) ? &state->root : state->Node(item);
      if (!node) return FALSE;
      DeleteNode(hwnd, *state, node);
      return TRUE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(state->live.size());
    case TVM_GETNEXTITEM: {
      TreeNode* node = state->Node(reinterpret_cast<HTREEITEM>(lParam));
      switch (wParam) {
        case TVGN_ROOT:
          return state->root.kids.empty() ? 0 : reinterpret_cast<LRESULT>(Handle(state->root.kids.front()));
        case TVGN_CARET:
          return reinterpret_cast<LRESULT>(Handle(state->caret));
        case TVGN_CHILD: {
          // A zero lParam asks for the first top-level item, while an unknown handle gives a null
          // node and so an answer of 0.
          TreeNode* parent = lParam ? node : &state->root;
          return parent && !parent->kids.empty() ? reinterpret_cast<LRESULT>(Handle(parent->kids.front())) : 0;
        }
        case TVGN_PARENT:
          // The hidden root must not be handed out, so a top-level item reports no parent.
          return node && node->parent != &state->root ? reinterpret_cast<LRESULT>(Handle(node->parent)) : 0;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          if (!node) return 0;
          auto& kids = node->parent->kids;
          auto it = std::find(kids.begin(), kids.end(), node);
          if (wParam == TVGN_NEXT) return it + 1 < kids.end() ? reinterpret_cast<LRESULT>(Handle(*(it + 1))) : 0;
          return it > kids.begin() ? reinterpret_cast<LRESULT>(Handle(*(it - 1))) : 0;
        }
        default:
          return 0;
      }
    }
    case TVM_SELECTITEM: {
      if (wParam == TVGN_FIRSTVISIBLE) {
        // Scrolls the item to the top: nothing is drawn here, so only the
        // item is checked.
        return lParam && state->Node(reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
      }
      if (wParam != TVGN_CARET) return FALSE;
      TreeNode* node = lParam ? state->Node(reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
      // Zero clears the selection on purpose; a handle that is not live fails instead of being
      // taken for zero.
      if (lParam && !node) return FALSE;
      return SelectNode(hwnd, *state, node, TVC_UNKNOWN) ? TRUE : FALSE;
    }
    case TVM_EXPAND: {
      TreeNode* node = state->Node(reinterpret_cast<HTREEITEM>(lParam));
      return node && ExpandNode(hwnd, node, static_cast<UINT>(wParam)) ? TRUE : FALSE;
    }
    case TVM_ENSUREVISIBLE: {
      TreeNode* node = state->Node(reinterpret_cast<HTREEITEM>(lParam));
      if (!node) return FALSE;
      // Opens every collapsed ancestor from the nearest outwards. Each goes through ExpandNode, so
      // the parent window hears of it and may refuse.
      for (TreeNode* up = node->parent; up && up != &state->root; up = up->parent) ExpandNode(hwnd, up, TVE_EXPAND);
      return TRUE;
    }
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
      auto in = reinterpret_cast<TVITEMW*>(lParam);
      TreeNode* node = in ? state->Node(in->hItem) : nullptr;
      if (!node) return FALSE;
      if (msg == TVM_SETITEMW) {
        SetTreeItem(*node, *in);
        return TRUE;
      }
      if (in->mask & TVIF_TEXT) CopyText(node->text, in->pszText, in->cchTextMax);
      if (in->mask & TVIF_IMAGE) in->iImage = node->image;
      if (in->mask & TVIF_SELECTEDIMAGE) in->iSelectedImage = node->selectedImage;
      if (in->mask & TVIF_PARAM) in->lParam = node->param;
      if (in->mask & TVIF_STATE) in->state = node->state & in->stateMask;
      // Real kids outweigh what the program set: an item that has any reports 1, and otherwise the
      // stored cChildren is returned.
      if (in->mask & TVIF_CHILDREN) in->cChildren = node->kids.empty() ? node->children : 1;
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      TreeNode* node = state->Node(reinterpret_cast<HTREEITEM>(wParam));
      return node ? static_cast<LRESULT>(node->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_SETIMAGELIST:
      if (wParam > 2) return 0;
      return reinterpret_cast<LRESULT>(std::exchange(state->images[wParam], reinterpret_cast<HIMAGELIST>(lParam)));
    case TVM_GETIMAGELIST:
      return wParam > 2 ? 0 : reinterpret_cast<LRESULT>(state->images[wParam]);
    case TVM_GETITEMRECT: {
      // lParam carries the item in and the rectangle out, as on Windows.
      auto rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return FALSE;
      // The handle has to be read before the rectangle is written, because both use the same
      // memory.
      TreeNode* node = state->Node(*reinterpret_cast<HTREEITEM*>(lParam));
      const auto visible = state->Visible();
      auto it = std::find(visible.begin(), visible.end(), node);
      // An item below a collapsed ancestor is live but not in the visible list, and so has no
      // rectangle.
      if (!node || it == visible.end()) return FALSE;
      int depth = 0;
      for (TreeNode* up = node->parent; up && up != &state->root; up = up->parent) ++depth;
      RECT client{};
      GetClientRect(hwnd, &client);
      const int top = static_cast<int>(it - visible.begin()) * kTreeRow;
      *rect = RECT{wParam ? depth * kTreeIndent : 0, top, client.right, top + kTreeRow};
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const auto visible = state->Visible();
      const int y = static_cast<SHORT>(HIWORD(lParam));
      // Negative y is singled out because -5 / 16 rounds to 0 and would hit the first row. For y =
      // 35 the row is 2.
      const size_t row = y < 0 ? visible.size() : static_cast<size_t>(y / kTreeRow);
      if (row < visible.size()) SelectNode(hwnd, *state, visible[row], TVC_BYMOUSE);
      return 0;
    }
    case WM_KEYDOWN: {
      const auto visible = state->Visible();
      // When nothing is selected, or the selected item is hidden under a collapsed one, the search
      // ends at end() and the up and down keys do nothing.
      auto it = std::find(visible.begin(), visible.end(), state->caret);
      if (wParam == VK_DOWN && it != visible.end() && it + 1 != visible.end())
        SelectNode(hwnd, *state, *(it + 1), TVC_BYKEYBOARD);
      if (wParam == VK_UP && it != visible.end() && it != visible.begin())
        SelectNode(hwnd, *state, *(it - 1), TVC_BYKEYBOARD);
      // Right only expands and Left only collapses; neither moves the selection, and on an item
      // already in that state ExpandNode sends nothing.
      if (wParam == VK_RIGHT && state->caret) ExpandNode(hwnd, state->caret, TVE_EXPAND);
      if (wParam == VK_LEFT && state->caret) ExpandNode(hwnd, state->caret, TVE_COLLAPSE);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::comctl
