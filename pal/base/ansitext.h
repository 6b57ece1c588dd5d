#pragma once
// Conversions between the machine's ANSI code page and UTF-16 for the A forms
// of the registry and spooler functions (internal to otpal). Counted forms
// convert every unit, embedded zeros included, as the A functions pass data.

#include <string>

#include <winnls.h>
#include <wintypes.h>

namespace pal::ansi {

inline WString ToWide(const char* text, size_t bytes) {
  if (!text || bytes == 0) return {};
  const int count = static_cast<int>(bytes);
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, count, nullptr, 0);
  if (needed <= 0) return {};
  WString out(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, count, out.data(), needed);
  return out;
}

inline WString ToWide(const char* text) { return text ? ToWide(text, std::char_traits<char>::length(text)) : WString(); }

inline std::string FromWide(const WCHAR* text, size_t units) {
  if (!text || units == 0) return {};
  const int count = static_cast<int>(units);
  const int needed = WideCharToMultiByte(CP_ACP, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, count, out.data(), needed, nullptr, nullptr);
  return out;
}

inline std::string FromWide(WStringView text) { return FromWide(text.data(), text.size()); }

}  // namespace pal::ansi
