#pragma once
// What otprint reads of a sheet's windows, as a person sees them: a
// window's text, and its class, which compares without case as Windows
// compares class names.

#include <cctype>
#include <string>

#include <windows.h>
#include "pal/base/utf.h"

namespace otprint {

inline WString WindowTextOf(HWND window) {
  WString text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

inline std::string WindowTextUtf8(HWND window) { return pal::utf::ToUtf8(WStringView(WindowTextOf(window))); }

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

}  // namespace otprint
