/*
 * Sends the page one WM_DRAWITEM per combo box row and turns the DrawTextW calls recorded on the
 * combo's device context into UTF-8 columns. Entries stay in list order, so the result can be
 * indexed by row number.
 */
#include "tools/otprint/SheetComboRows.h"

#include <algorithm>

#include "pal/base/utf.h"
#include "pal/gdi32/recorder.h"

namespace otprint {

std::vector<std::vector<std::string>> ReadComboRowColumns(HWND page, HWND combo) {
  std::vector<std::vector<std::string>> rows;
  if ((GetWindowLongPtrW(combo, GWL_STYLE) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0) return rows;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // The row as wide as the opened list, so no column is cut short.
  RECT field{};
  GetClientRect(combo, &field);
  const LRESULT dropped = SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0);
  const LONG width = std::max<LONG>(field.right, static_cast<LONG>(dropped > 0 ? dropped : 0));
  // Index 0 asks for the height of a list row; -1 would ask for that of the selection field. A
  // failed or zero answer becomes 16 pixels below.
  const auto height = static_cast<LONG>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  for (LRESULT i = 0; i < count; ++i) {
    std::vector<std::string> columns;
    HDC dc = GetDC(combo);
    if (dc != nullptr) {
      DRAWITEMSTRUCT item{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(combo)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                          0, combo, dc, RECT{0, 0, width, height > 0 ? height : 16}, 0};
      SendMessageW(page, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
      bool name = true;
      for (const pal::GdiCall& call : pal::RecordedCalls(dc)) {
        // Painting "Tray", "A4", "Plain" yields {"A4", "Plain"}: the first text only clears the
        // flag.
        if (call.name != "DrawTextW") continue;
        if (!name) columns.push_back(pal::utf::ToUtf8(call.text));
        name = false;
      }
      ReleaseDC(combo, dc);
    }
    // Added even when no device context was had, so later rows keep their index.
    rows.push_back(std::move(columns));
  }
  return rows;
}

}  // namespace otprint
