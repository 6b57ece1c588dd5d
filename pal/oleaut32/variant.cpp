/*
 * Sets up, clears, copies and converts VARIANTs holding integers, booleans, text, interface
 * pointers or nothing. VariantChangeType has Convert build the result in a local variant and
 * replaces the destination once that has succeeded, so a failure leaves the destination alone and
 * the source may be the destination. Integer conversions pass through the sign and magnitude pair:
 * ReadInteger or ParseInteger produces it and WriteInteger checks it against the target's range. A
 * variant owns its BSTR or interface reference, which VariantClear gives back.
 */
#include <oleauto.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "pal/base/utf.h"

namespace {

// Integers travel through a 128-bit-free pair: the value and whether it is
// a negative one, so that both the signed and the unsigned 64-bit range fit.
struct Integer {
  // A zero may carry this flag, as "-0" does after parsing, so users of it test the magnitude as
  // well.
  bool negative = false;
  ULONGLONG magnitude = 0;
};

bool IsInteger(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
      return true;
    default:
      return false;
  }
}

Integer FromSigned(LONGLONG value) {
  if (value >= 0) return {false, static_cast<ULONGLONG>(value)};
  // Negating INT64_MIN directly would overflow. Adding 1 first gives -9223372036854775807, whose
  // negation fits, and the last 1 is added as unsigned to reach 9223372036854775808.
  return {true, static_cast<ULONGLONG>(-(value + 1)) + 1};
}

Integer ReadInteger(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: return FromSigned(v.cVal);
    case VT_I2: return FromSigned(v.iVal);
    case VT_I4: return FromSigned(v.lVal);
    case VT_INT: return FromSigned(v.intVal);
    case VT_I8: return FromSigned(v.llVal);
    case VT_UI1: return {false, v.bVal};
    case VT_UI2: return {false, v.uiVal};
    case VT_UI4: return {false, v.ulVal};
    case VT_UINT: return {false, v.uintVal};
    case VT_UI8: return {false, v.ullVal};
    // VT_EMPTY ends here and reads as zero, which Convert relies on.
    default: return {};
  }
}

// The lower bound is signed and the upper one unsigned, so that a single type holds both INT64_MIN
// and UINT64_MAX.
struct Range {
  VARTYPE vt;
  LONGLONG min;
  ULONGLONG max;
};

constexpr Range kRanges[] = {
    {VT_I1, -128, 127},
    {VT_I2, -32768, 32767},
    {VT_I4, INT32_MIN, INT32_MAX},
    {VT_INT, INT32_MIN, INT32_MAX},
    {VT_I8, INT64_MIN, INT64_MAX},
    {VT_UI1, 0, UINT8_MAX},
    {VT_UI2, 0, UINT16_MAX},
    {VT_UI4, 0, UINT32_MAX},
    {VT_UINT, 0, UINT32_MAX},
    {VT_UI8, 0, UINT64_MAX},
};

// The value as `vt`; DISP_E_OVERFLOW when it does not fit.
HRESULT WriteInteger(Integer value, VARTYPE vt, VARIANT& out) {
  for (const Range& range : kRanges) {
    if (range.vt != vt) continue;
    // A negative zero goes to the other branch and fits unsigned types too.
    if (value.negative && value.magnitude != 0) {
      // The largest magnitude allowed below zero. For VT_I1 it is -(-128 + 1) + 1 = 128, so -128
      // fits and -129 does not; for unsigned types it is 0.
      const ULONGLONG limit = range.min >= 0 ? 0 : static_cast<ULONGLONG>(-(range.min + 1)) + 1;
      if (value.magnitude > limit) return DISP_E_OVERFLOW;
    } else if (value.magnitude > range.max) {
      return DISP_E_OVERFLOW;
    }
    // Subtracting 1 before the cast keeps a magnitude of 2^63 within LONGLONG and yields
    // INT64_MIN. The unsigned cases below use the magnitude instead, since values above INT64_MAX
    // do not survive this cast.
    const LONGLONG signedValue =
        value.negative ? -static_cast<LONGLONG>(value.magnitude - 1) - 1 : static_cast<LONGLONG>(value.magnitude);
    VariantInit(&out);
    out.vt = vt;
    switch (vt) {
      case VT_I1: out.cVal = static_cast<CHAR>(signedValue); break;
      case VT_I2: out.iVal = static_cast<SHORT>(signedValue); break;
      case VT_I4: out.lVal = static_cast<LONG>(signedValue); break;
      case VT_INT: out.intVal = static_cast<INT>(signedValue); break;
      case VT_I8: out.llVal = signedValue; break;
      case VT_UI1: out.bVal = static_cast<BYTE>(value.magnitude); break;
      case VT_UI2: out.uiVal = static_cast<USHORT>(value.magnitude); break;
      case VT_UI4: out.ulVal = static_cast<ULONG>(value.magnitude); break;
      case VT_UINT: out.uintVal = static_cast<UINT>(value.magnitude); break;
      // Only VT_UI8 gets here, because the type has already been found in kRanges.
      default: out.ullVal = value.magnitude; break;
    }
    return S_OK;
  }
  return DISP_E_BADVARTYPE;
}

// Decimal text with optional surrounding blanks and sign.
std::optional<Integer> ParseInteger(BSTR text) {
  const std::string narrow = pal::utf::ToUtf8(WStringView(text, SysStringLen(text)));
  size_t at = narrow.find_first_not_of(" \t");
  const size_t end = narrow.find_last_not_of(" \t");
  if (at == std::string::npos) return std::nullopt;
  Integer value;
  // Steps past the sign, so a lone "-" leaves at beyond end and is refused by the next check.
  if (narrow[at] == '-' || narrow[at] == '+') value.negative = narrow[at++] == '-';
  if (at > end) return std::nullopt;
  for (; at <= end; ++at) {
    const char c = narrow[at];
    if (c < '0' || c > '9') return std::nullopt;
    if (value.magnitude > (UINT64_MAX - 9) / 10) {
      value.magnitude = UINT64_MAX;  // overflows every target type
      continue;
    }
    value.magnitude = value.magnitude * 10 + static_cast<ULONGLONG>(c - '0');
  }
  return value;
}

// Allocates first, so out is untouched when memory runs out; on success out owns the new BSTR.
HRESULT WriteText(const std::string& text, VARIANT& out) {
  const WString wide = pal::utf::ToUtf16(text);
  BSTR value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (value == nullptr) return E_OUTOFMEMORY;
  VariantInit(&out);
  out.vt = VT_BSTR;
  out.bstrVal = value;
  return S_OK;
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out) {
  // VariantCopy clears its destination, so out must have been initialised before the call.
  if (vt == src.vt) return VariantCopy(&out, &src);
  if (vt == VT_EMPTY) {
    VariantInit(&out);
    return S_OK;
  }
  if (IsInteger(src.vt) || src.vt == VT_EMPTY) {
    const Integer value = ReadInteger(src);
    if (IsInteger(vt)) return WriteInteger(value, vt, out);
    if (vt == VT_BOOL) {
      VariantInit(&out);
      out.vt = VT_BOOL;
      out.boolVal = value.magnitude != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    if (vt == VT_BSTR) {
      // An empty source becomes text of length zero, not "0".
      if (src.vt == VT_EMPTY) return WriteText(std::string(), out);
      return WriteText((value.negative && value.magnitude != 0 ? "-" : "") + std::to_string(value.magnitude), out);
    }
    return DISP_E_BADVARTYPE;
  }
  if (src.vt == VT_BOOL) {
    const bool set = src.boolVal != VARIANT_FALSE;
    if (vt == VT_BSTR) {
      if ((flags & VARIANT_ALPHABOOL) != 0) return WriteText(set ? "True" : "False", out);
      return WriteText(set ? "-1" : "0", out);
    }
    if (IsInteger(vt)) return WriteInteger(set ? Integer{true, 1} : Integer{}, vt, out);
    return DISP_E_BADVARTYPE;
  }
  if (src.vt == VT_BSTR) {
    if (vt == VT_BOOL) {
      const std::string text = pal::utf::ToUtf8(WStringView(src.bstrVal, SysStringLen(src.bstrVal)));
      std::optional<bool> set;
      // The words must match exactly, without blanks around them. Other text is read as a number,
      // so " 2 " is true and "yes" is a type mismatch.
      if (text == "True" || text == "true") set = true;
      if (text == "False" || text == "false") set = false;
      if (!set) {
        const std::optional<Integer> number = ParseInteger(src.bstrVal);
        if (!number) return DISP_E_TYPEMISMATCH;
        set = number->magnitude != 0;
      }
      VariantInit(&out);
      out.vt = VT_BOOL;
      out.boolVal = *set ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    if (IsInteger(vt)) {
      const std::optional<Integer> number = ParseInteger(src.bstrVal);
      if (!number) return DISP_E_TYPEMISMATCH;
      return WriteInteger(*number, vt, out);
    }
    return DISP_E_BADVARTYPE;
  }
  return DISP_E_BADVARTYPE;
}

}  // namespace

// Overwrites without freeing: a variant that still owns a string or reference has to go through
// VariantClear.
void VariantInit(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return;
  std::memset(pvarg, 0, sizeof(VARIANT));
  pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return E_INVALIDARG;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_UNKNOWN:
      if (pvarg->punkVal != nullptr) pvarg->punkVal->Release();
      break;
    case VT_EMPTY: case VT_NULL: case VT_BOOL:
      break;
    default:
      // An unsupported type is refused and the variant keeps its contents.
      if (!IsInteger(pvarg->vt)) return DISP_E_BADVARTYPE;
      break;
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  // Clearing the destination below would free the source's string when both are the same variant.
  if (pvargDest == pvargSrc) return S_OK;
  VARIANT copy = *pvargSrc;
  if (pvargSrc->vt == VT_BSTR && pvargSrc->bstrVal != nullptr) {
    // Copies by stored length, so zeros inside the text survive. It happens before the destination
    // is cleared, so a failed allocation loses nothing.
    copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (pvargSrc->vt == VT_UNKNOWN && pvargSrc->punkVal != nullptr) {
    pvargSrc->punkVal->AddRef();
  }
  const HRESULT cleared = VariantClear(pvargDest);
  if (FAILED(cleared)) {
    // Gives back the string or reference just taken for the copy.
    VariantClear(&copy);
    return cleared;
  }
  *pvargDest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = Convert(*pvarSrc, wFlags, vt, converted);
  if (FAILED(hr)) return hr;
  // The source may be the destination: it is cleared only now.
  VariantClear(pvargDest);
  *pvargDest = converted;
  return S_OK;
}
