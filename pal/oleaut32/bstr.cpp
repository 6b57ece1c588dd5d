/*
 * Allocates, measures and frees BSTRs. Each is one malloc block holding a DWORD byte count, the
 * text and a zero terminator. Callers hold a pointer to the text, so the length and free functions
 * step back kPrefix bytes from it.
 */
#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The byte length word sits right before the text.
constexpr size_t kPrefix = sizeof(DWORD);

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  const size_t bytes = static_cast<size_t>(ui) * sizeof(OLECHAR);
  // Prefix, text and terminator together must fit the DWORD count.
  if (bytes > std::numeric_limits<DWORD>::max() - kPrefix - sizeof(OLECHAR)) return nullptr;
  auto* block = static_cast<BYTE*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto length = static_cast<DWORD>(bytes);
  std::memcpy(block, &length, kPrefix);
  auto* text = reinterpret_cast<BSTR>(block + kPrefix);
  // A null strIn leaves the text for the caller to fill; the terminator is written regardless.
  if (strIn != nullptr) std::memcpy(text, strIn, bytes);
  text[ui] = 0;
  return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(std::char_traits<OLECHAR>::length(psz)));
}

void SysFreeString(BSTR bstrString) {
  if (bstrString == nullptr) return;
  std::free(reinterpret_cast<BYTE*>(bstrString) - kPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  DWORD length = 0;
  std::memcpy(&length, reinterpret_cast<const BYTE*>(bstr) - kPrefix, kPrefix);
  return length;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }
