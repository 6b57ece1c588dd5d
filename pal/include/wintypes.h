/*
 * Supplies the vocabulary that Windows-style declarations are written in: fixed-width integers,
 * pointer and handle types, word-packing macros, HRESULT and GUID helpers, small geometry and time
 * records, and access masks. Nothing here keeps state; apart from a few inline functions it is all
 * aliases, macros, constants and plain layouts. The scalar aliases come first because the records
 * and helpers below are built from them. The static_asserts then pin the resulting sizes, so a
 * host whose types differ stops the build instead of misreading binary data.
 */
#pragma once
// Base types of the Windows stand-in. Windows is LLP64: LONG, DWORD, BOOL and
// HRESULT are 32 bits wide whatever the host's `long` is, and WCHAR is UTF-16.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
// C linkage keeps the function name unmangled, so it can be looked up by its plain name; such
// functions cannot be overloaded.
#define STDAPI extern "C" HRESULT
#define FAR
#define NEAR
#define CONST const
#define VOID void
#ifndef IN
#define IN
#endif
#ifndef OUT
#define OUT
#endif
#ifndef OPTIONAL
#define OPTIONAL
#endif
#define UNREFERENCED_PARAMETER(p) ((void)(p))

#ifndef TRUE
// BOOL is a 32-bit integer, so a value such as 2 passes an if test yet does not equal TRUE. Test
// for nonzero rather than comparing with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BYTE = uint8_t;
using UCHAR = uint8_t;
using CHAR = char;
using WORD = uint16_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using FLOAT = float;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using DWORD64 = uint64_t;
using UINT64 = uint64_t;
using INT64 = int64_t;
using UINT32 = uint32_t;
using INT32 = int32_t;
// The fixed-size types are Windows' basetsd.h; libraries that define INT32
// themselves (libjpeg) look for its guard name to leave it alone.
#ifndef _BASETSD_H_
#define _BASETSD_H_
#endif
using UINT16 = uint16_t;
using INT16 = int16_t;
using UINT8 = uint8_t;
using INT8 = int8_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using SSIZE_T = intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = int32_t;
using ATOM = WORD;
using LCID = DWORD;
using LANGID = WORD;
using COLORREF = DWORD;

using WCHAR = char16_t;
using TCHAR = WCHAR;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using LPCBYTE = const BYTE*;
using PWORD = WORD*;
using LPWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PULONG = ULONG*;
using PBOOL = BOOL*;
using LPBOOL = BOOL*;
using PINT = INT*;
using LPINT = INT*;
using PUINT = UINT*;
using PSIZE_T = SIZE_T*;
using PULONG_PTR = ULONG_PTR*;
using PDWORD_PTR = DWORD_PTR*;
using PLONGLONG = LONGLONG*;
using PULONGLONG = ULONGLONG*;

using PSTR = CHAR*;
using LPSTR = CHAR*;
using PCSTR = const CHAR*;
using LPCSTR = const CHAR*;
using PWSTR = WCHAR*;
using LPWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPCWSTR = const WCHAR*;
using PWCHAR = WCHAR*;
using LPTSTR = LPWSTR;
using LPCTSTR = LPCWSTR;
using PCHAR = CHAR*;

// Wide literals: u"text" here, L"text" on Windows.
#define W(s) u##s
// The ## pastes before the argument is expanded, so only a literal works: TEXT("a") becomes u"a",
// but TEXT(NAME) becomes the identifier uNAME.
#define TEXT(s) u##s
#define _T(s) u##s

using WString = std::basic_string<WCHAR>;
using WStringView = std::basic_string_view<WCHAR>;

// Each use creates its own struct, so handles declared with different names are unrelated pointer
// types and mixing them up, say HWND for HDC, does not compile. All of them still convert
// implicitly to HANDLE, which is void*.
#define DECLARE_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  typedef struct name##__* name

using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
DECLARE_HANDLE(HKEY);
using PHKEY = HKEY*;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HGDIOBJ__unused);
// These convert to HGDIOBJ, a void* below, without a cast; the way back needs an explicit one in
// C++.
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HGLOBAL__unused);
using HCURSOR = HICON;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HMONITOR = HANDLE;

// All bits set, therefore not null: a null check does not catch it, and callers must compare with
// this value.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

using FARPROC = intptr_t (*)();
using PROC = FARPROC;

#define MAX_PATH 260

// The extractors yield unsigned results. LOWORD(0x12345678) is 0x5678 and HIWORD gives 0x1234; a
// packed signed coordinate of -1 comes out as 0xffff and must be cast to SHORT to get its sign
// back.
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The high half is widened to DWORD before the shift, because shifting a promoted WORD of 0x8000
// or more would reach the sign bit of int. The result is signed: MAKELONG(0, 0x8000) is negative.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The step through DWORD stops sign extension where pointers are 64 bits wide: MAKELPARAM(0,
// 0x8000) is 0x80000000, not 0xffffffff80000000.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The sublanguage sits above the ten bits of the primary language: MAKELANGID(0x09, 0x01) is
// 0x0409. p is not masked, so a value above 0x3ff would spill into the sublanguage.
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define MAKELCID(lgid, srtid) (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | static_cast<DWORD>(static_cast<WORD>(lgid))))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))

// Carries a 16-bit id inside a pointer value. The result must not be dereferenced; code taking
// either a name or an id has to test IS_INTRESOURCE first.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
// True when nothing is set above the low 16 bits, which includes a null pointer.
#define IS_INTRESOURCE(r) ((static_cast<ULONG_PTR>(reinterpret_cast<ULONG_PTR>(r)) >> 16) == 0)

// Needs a real array. An array parameter has decayed to a pointer, and the division then gives a
// number unrelated to the element count.
#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))
#define _countof(a) ARRAYSIZE(a)

// HRESULT ------------------------------------------------------------------
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Failure is the sign bit, so S_FALSE (1) counts as success just as S_OK does.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define IS_ERROR(hr) (static_cast<ULONG>(hr) >> 31 == 1)
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
// The mask also removes the sign bits that shifting a negative HRESULT brings in: 0x80070005 gives
// facility 7, and HRESULT_CODE gives 5.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
#define SCODE_CODE(sc) ((sc)&0xFFFF)
#define FACILITY_NULL 0
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
// The parts are only ORed together, so a code above 0xffff would run into the facility.
// MAKE_HRESULT(1, FACILITY_WIN32, 5) is 0x80070005.
#define MAKE_HRESULT(sev, fac, code) \
  (static_cast<HRESULT>((static_cast<ULONG>(sev) << 31) | (static_cast<ULONG>(fac) << 16) | static_cast<ULONG>(code)))

// A function rather than a macro, so the argument is evaluated once even when it is a call.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD x) {
  // Zero stays S_OK, and a value with the top bit set is taken as an HRESULT already and returned
  // unchanged, so converting twice does no harm. Otherwise the low 16 bits are kept: 122 (0x7a)
  // becomes 0x8007007a.
  return static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x)
                                      : static_cast<HRESULT>((x & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

constexpr HRESULT S_OK = 0;
// A success code different from S_OK, so comparing with S_OK and testing SUCCEEDED give different
// answers for it.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
// This and the next three have the form HRESULT_FROM_WIN32 produces, here for Win32 error 5, so a
// converted error compares equal to them.
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);

// GUID ----------------------------------------------------------------------
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;

// Comparing raw bytes is valid because GUID has no padding: 4 + 2 + 2 + 8 bytes make the 16
// asserted below.
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
// IID, CLSID and UUID are aliases of GUID, so these two operators serve them as well.
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// An inline constant may be defined in a header that many sources include; they all share one
// object.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Geometry ------------------------------------------------------------------
struct POINT {
  LONG x;
  LONG y;
};
using PPOINT = POINT*;
using LPPOINT = POINT*;
// A type of its own despite the same layout as POINT, so the two do not convert into each other.
// RECT and RECTL are separate in the same way, whereas SIZEL is merely another name for SIZE.
struct POINTL {
  LONG x;
  LONG y;
};
using PPOINTL = POINTL*;
struct SIZE {
  LONG cx;
  LONG cy;
};
using SIZEL = SIZE;
using PSIZE = SIZE*;
using LPSIZE = SIZE*;
using PSIZEL = SIZE*;
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using PRECT = RECT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using PRECTL = RECTL*;
using LPRECTL = RECTL*;

// Times and large integers --------------------------------------------------
struct FILETIME {
  // Two DWORD halves, low first, give the struct only 4-byte alignment. Copy the halves into a
  // ULARGE_INTEGER to do arithmetic rather than casting the pointer to a 64-bit one.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

// The halves overlay QuadPart, low half first, which matches a little-endian host: 0x100000002
// reads as HighPart 1 and LowPart 2. HighPart is signed because it carries the sign of the whole.
// The parts can be reached directly or through u.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// The Win32 sizes that binary formats and callers depend on.
static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4);
// Fails on a host where these were mapped to a 64-bit long.
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(BOOL) == 4 && sizeof(UINT) == 4);
static_assert(sizeof(LONGLONG) == 8 && sizeof(ULONGLONG) == 8);
static_assert(sizeof(HRESULT) == 4);
static_assert(sizeof(WCHAR) == 2);
// Messages and callbacks carry pointers in these integers, so a narrower type would cut addresses.
static_assert(sizeof(DWORD_PTR) == sizeof(void*) && sizeof(LONG_PTR) == sizeof(void*));
static_assert(sizeof(HANDLE) == sizeof(void*));
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(LARGE_INTEGER) == 8 && sizeof(ULARGE_INTEGER) == 8);

// Access masks (standard rights shared by every kind of securable object) ----
using ACCESS_MASK = DWORD;
using PACCESS_MASK = ACCESS_MASK*;
constexpr DWORD READ_CONTROL = 0x00020000u;
constexpr DWORD WRITE_DAC = 0x00040000u;
constexpr DWORD WRITE_OWNER = 0x00080000u;
constexpr DWORD SYNCHRONIZE = 0x00100000u;
// The four bits 0x00010000 (DELETE), READ_CONTROL, WRITE_DAC and WRITE_OWNER together; SYNCHRONIZE
// is left out and only joins in STANDARD_RIGHTS_ALL.
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000u;
// Read, write and execute all map to the same standard right, so masks built on them differ only
// through their object-specific bits, as JOB_READ and JOB_WRITE do.
constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000u;
// The low 16 bits belong to the kind of object, so the same bit means different things for
// different objects. In PRINTER_ALL_ACCESS, 0x000f000c, the 0x000c is this part.
constexpr DWORD SPECIFIC_RIGHTS_ALL = 0x0000FFFFu;
constexpr DWORD MAXIMUM_ALLOWED = 0x02000000u;
