#pragma once
// What otprint reads of a sheet's windows, as a person sees them: a
// window's text, its class, which compares without case as Windows
// compares class names, and a sheet's tab titles.

#include <cctype>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include "pal/base/utf.h"

namespace otprint {

inline WString WindowTextOf(HWND window) {
  WString text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::string WindowTextUtf8(HWND window) { return pal::utf::ToUtf8(WStringView(WindowTextOf(window))); }

// A caption as a person reads it: its accelerator marks dropped ("&&"
// keeps one "&").
inline std::string WithoutAccelerators(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

inline std::string ClassNameOf(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return pal::utf::ToUtf8(WStringView(name));
}

inline bool ClassNameIs(const std::string& name, const char* expected) {
  if (name.size() != std::char_traits<char>::length(expected)) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(expected[i])))
      return false;
  return true;
}

inline bool HasClass(HWND window, const char* expected) { return ClassNameIs(ClassNameOf(window), expected); }

// In the tabs' order; none for a window that is not a sheet.
inline std::vector<WString> TabTitles(HWND sheet) {
  std::vector<WString> titles;
  HWND tab = PropSheet_GetTabControl(sheet);
  const int count = tab != nullptr ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    WCHAR title[260] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = 260;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    titles.push_back(title);
  }
  return titles;
}

}  // namespace otprint
