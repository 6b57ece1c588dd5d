#pragma once
// One paper form: a common form of the spooler's forms database or a local
// form of the current user as the forms front (CForm) hands them out, and
// the forms that the paper-size feature finds for its options.

#include <string>

#include <windows.h>
#include <winspool.h>

namespace Otpf {

struct PaperFormRecord {
  // A common form's 1-based position in the spooler's list; 256 for a local
  // form.
  DWORD number = 0;
  DWORD width = 0;  // micrometres
  DWORD length = 0;
  // The imageable area, micrometres, with vertical values measured up from
  // the lower edge of the sheet: `top` is the larger one. The spooler
  // measures down from the upper edge, so its top and bottom are exchanged.
  DWORD left = 0;
  DWORD top = 0;
  DWORD right = 0;
  DWORD bottom = 0;
  DWORD kind = 0;   // 0 fixed, 1 common, 2 local, 3 the free custom size
  // The option keyword: "OTC_" or "OTL_" + a decimal number for a custom
  // form, else the description's option.
  std::string key;
  WString name;
  DWORD flags = 0;  // FORM_USER, FORM_BUILTIN, FORM_PRINTER
  WString displayText;
  DWORD paperType = 0;

  // All numbers, the key and the name; not the display text.
  bool operator==(const PaperFormRecord& other) const {
    return number == other.number && width == other.width && length == other.length && left == other.left &&
           bottom == other.bottom && right == other.right && top == other.top && kind == other.kind &&
           key == other.key && name == other.name && flags == other.flags && paperType == other.paperType;
  }
};

inline constexpr DWORD kFixedFormKind = 0;
inline constexpr DWORD kCommonFormKind = 1;
inline constexpr DWORD kLocalFormKind = 2;
inline constexpr DWORD kCustomSizeKind = 3;
// The paper-size number of every local form.
inline constexpr DWORD kLocalFormNumber = 256;

// The spooler's level-1 record of a form; pName points into the record's
// name, which must outlive it.
inline FORM_INFO_1W ToFormInfo(PaperFormRecord& record) {
  FORM_INFO_1W info{};
  info.Flags = record.flags;
  info.pName = record.name.data();
  info.Size = {static_cast<LONG>(record.width), static_cast<LONG>(record.length)};
  info.ImageableArea = {static_cast<LONG>(record.left), static_cast<LONG>(record.bottom),
                        static_cast<LONG>(record.right), static_cast<LONG>(record.top)};
  return info;
}

// Fills the spooler's fields of the record from its level-1 record.
inline void FromFormInfo(const FORM_INFO_1W& info, PaperFormRecord& record) {
  record.flags = info.Flags;
  record.name = info.pName != nullptr ? WString(info.pName) : WString();
  record.width = static_cast<DWORD>(info.Size.cx);
  record.length = static_cast<DWORD>(info.Size.cy);
  record.left = static_cast<DWORD>(info.ImageableArea.left);
  record.top = static_cast<DWORD>(info.ImageableArea.bottom);
  record.right = static_cast<DWORD>(info.ImageableArea.right);
  record.bottom = static_cast<DWORD>(info.ImageableArea.top);
}

}  // namespace Otpf
