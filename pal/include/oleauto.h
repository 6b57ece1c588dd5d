#pragma once
// Automation types: length-prefixed strings (BSTR) and the tagged value
// (VARIANT) with its conversions. A BSTR points at its first character; the
// byte length sits in the four bytes before it and a zero follows the text.

#include <wintypes.h>
#include <unknwn.h>

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
};

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    SHORT iVal;
    USHORT uiVal;
    CHAR cVal;
    BYTE bVal;
    INT intVal;
    UINT uintVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    BYTE record[16];
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
static_assert(sizeof(VARIANT) == 24);

// Null for a null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* psz);
// `ui` characters from `strIn` (uninitialised when null) and a terminator.
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
// A null BSTR is allowed.
void SysFreeString(BSTR bstrString);
// Characters, not counting the terminator; 0 for null.
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);

void VariantInit(VARIANTARG* pvarg);
// Frees what the value owns (a BSTR, a reference) and leaves VT_EMPTY.
// DISP_E_BADVARTYPE for a type the stand-in does not know.
HRESULT VariantClear(VARIANTARG* pvarg);
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Converts between the integer types, VT_BOOL, VT_BSTR and VT_EMPTY;
// `pvargDest` may be `pvarianSrc`. Text that is no number:
// DISP_E_TYPEMISMATCH; a value that does not fit: DISP_E_OVERFLOW; other
// types: DISP_E_BADVARTYPE. The destination is untouched on failure.
// Numbers are written and read in the invariant form (digits, an optional
// minus sign); VARIANT_ALPHABOOL writes booleans as "True" and "False".
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);
