/*
 * Has the parent of a list box or combo box paint each row, then reads name, columns, indent and
 * icon from the recorded calls. A ListKind chosen by window class supplies the messages and style
 * bits, so one loop in ReadDrawnRows serves both kinds. Rows keep the list's order and count.
 */
#include "tools/otprint/SheetDrawnRows.h"

#include <algorithm>

#include "pal/base/utf.h"
#include "pal/gdi32/recorder.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

// The messages and styles by which a list box and a combo box answer the
// same questions.
struct ListKind {
  UINT type;  // ODT_LISTBOX or ODT_COMBOBOX
  // A mask of the fixed and variable styles; either bit is enough.
  LONG_PTR ownerDrawn;
  UINT count, itemHeight, itemData;
};

constexpr ListKind kListBox{ODT_LISTBOX, LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE, LB_GETCOUNT, LB_GETITEMHEIGHT,
                            LB_GETITEMDATA};
constexpr ListKind kComboBox{ODT_COMBOBOX, CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE, CB_GETCOUNT, CB_GETITEMHEIGHT,
                             CB_GETITEMDATA};

// The width a row is drawn in: as wide as the list scrolls (a combo box's
// opened list, a list box's horizontal extent), so no text is cut short.
LONG RowWidth(HWND list, const ListKind& kind) {
  RECT client{};
  GetClientRect(list, &client);
  const LRESULT wider = kind.type == ODT_COMBOBOX ? SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0)
                                                   : SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0);
  // A client width of 200 with an extent of 350 gives 350; a zero or negative answer leaves 200.
  return std::max<LONG>(client.right - client.left, static_cast<LONG>(wider > 0 ? wider : 0));
}

}  // namespace

std::vector<DrawnRow> ReadDrawnRows(HWND list) {
  std::vector<DrawnRow> rows;
  const std::string className = ClassNameOf(list);
  const ListKind* kind = ClassNameIs(className, "ListBox")    ? &kListBox
                         : ClassNameIs(className, "ComboBox") ? &kComboBox
                                                              : nullptr;
  // Other window classes end here too, before any list message is sent to them.
  if (kind == nullptr || (GetWindowLongPtrW(list, GWL_STYLE) & kind->ownerDrawn) == 0) return rows;
  HWND parent = GetParent(list);
  const LRESULT count = SendMessageW(list, kind->count, 0, 0);
  const LONG width = RowWidth(list, *kind);
  const auto height = static_cast<LONG>(SendMessageW(list, kind->itemHeight, 0, 0));
  for (LRESULT i = 0; i < count; ++i) {
    DrawnRow row;
    HDC dc = GetDC(list);
    if (dc != nullptr) {
      // The row's own data goes along in the draw request, as a parent may paint from it rather
      // than from the item's text.
      const auto data = static_cast<ULONG_PTR>(SendMessageW(list, kind->itemData, static_cast<WPARAM>(i), 0));
      DRAWITEMSTRUCT item{kind->type, static_cast<UINT>(GetDlgCtrlID(list)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                          0, list, dc, RECT{0, 0, width, height > 0 ? height : 16}, data};
      SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
      bool first = true;
      for (const pal::GdiCall& call : pal::RecordedCalls(dc)) {
        // Tested ahead of the text filter, so an icon counts whether it is painted before or after
        // the name.
        if (call.name == "DrawIconEx" || call.name == "DrawIcon") row.icon = true;
        if (call.name != "DrawTextW") continue;
        if (first) {
          row.name = pal::utf::ToUtf8(call.text);
          // Taken from the rectangle passed to DrawTextW: a name drawn at 1 + 20 * 2 gives 41.
          row.left = call.rect.left;
        } else {
          row.columns.push_back(pal::utf::ToUtf8(call.text));
        }
        first = false;
      }
      ReleaseDC(list, dc);
    }
    // A row that could not be painted is kept with its defaults, so indexes still match the list.
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace otprint
