#pragma once
// Stand-in only: the extended dialog template (DLGTEMPLATEEX with its
// DLGITEMTEMPLATEEX items) as a structure, written by the resource compiler
// and read by whatever builds or shows a dialog from an RT_DIALOG resource.
//
// Binary form, little-endian: WORD dlgVer 1, WORD signature 0xFFFF, DWORD
// helpID, exStyle, style, WORD item count, SHORT x, y, cx, cy, then the
// menu, the window class (each a sz_Or_Ord: 0x0000 for none, 0xFFFF and an
// ordinal, or a zero-terminated UTF-16 text) and the zero-terminated title;
// with DS_SETFONT in the style WORD point size, WORD weight, BYTE italic,
// BYTE charset and the zero-terminated typeface. Each item starts on a
// DWORD boundary: DWORD helpID, exStyle, style, SHORT x, y, cx, cy, DWORD
// id, the class and the title (sz_Or_Ord each), WORD count of creation data
// and that many bytes.

#include <optional>
#include <span>
#include <vector>

#include <wintypes.h>

namespace pal::dlg {

constexpr DWORD kDsSetFont = 0x00000040;

// Ordinals of the predefined window classes in an item's class field.
constexpr WORD kClassButton = 0x0080;
constexpr WORD kClassEdit = 0x0081;
constexpr WORD kClassStatic = 0x0082;
constexpr WORD kClassListBox = 0x0083;
constexpr WORD kClassScrollBar = 0x0084;
constexpr WORD kClassComboBox = 0x0085;

// A sz_Or_Ord field: empty, an ordinal, or a text.
struct SzOrOrd {
  bool isOrdinal = false;
  WORD ordinal = 0;
  WString text;

  static SzOrOrd Ordinal(WORD value) { return SzOrOrd{true, value, {}}; }
  static SzOrOrd Text(WString value) { return SzOrOrd{false, 0, std::move(value)}; }
  bool IsEmpty() const { return !isOrdinal && text.empty(); }
  friend bool operator==(const SzOrOrd&, const SzOrOrd&) = default;
};

struct DialogItem {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  SzOrOrd windowClass;
  SzOrOrd title;
  std::vector<BYTE> creationData;
  friend bool operator==(const DialogItem&, const DialogItem&) = default;
};

struct DialogTemplate {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  SzOrOrd menu;
  SzOrOrd windowClass;
  WString title;
  // Present when the style holds DS_SETFONT.
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  WString typeface;
  std::vector<DialogItem> items;
  friend bool operator==(const DialogTemplate&, const DialogTemplate&) = default;

  // The item with that control id, or null.
  const DialogItem* FindItem(DWORD controlId) const;
};

std::vector<BYTE> WriteDialogTemplateEx(const DialogTemplate& dialog);
// Empty when the bytes are no complete DLGTEMPLATEEX.
std::optional<DialogTemplate> ReadDialogTemplateEx(std::span<const BYTE> bytes);
// The RT_DIALOG resource of a module; empty when there is none or it does not read.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCWSTR name);
// A template in memory, as DialogBoxIndirectParamW and PSP_DLGINDIRECT pages
// hand it: it carries no size, so only what its own fields say is read.
std::optional<DialogTemplate> ReadDialogTemplateInMemory(const void* bytes);

}  // namespace pal::dlg
