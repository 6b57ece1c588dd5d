#pragma once
// The core printer drivers' helper interfaces that they hand to their
// plug-ins (Unidrv and the PostScript core), with the feature/option pair,
// the attribute data types and the SETOPTIONS flags and results. Methods are
// declared in their documented order: callers bind them by slot.
//
// The interface identifiers are the stand-in's own: nothing here talks to a
// binary built against the platform's headers.

#include <printoem.h>
#include <unknwn.h>
#include <wingdi.h>
#include <wintypes.h>

struct PRINT_FEATURE_OPTION {
  PCSTR pszFeature;
  PCSTR pszOption;
};
using PPRINT_FEATURE_OPTION = PRINT_FEATURE_OPTION*;
static_assert(sizeof(PRINT_FEATURE_OPTION) == 16);

// Types of the attribute data that the cores answer.
enum EATTRIBUTE_DATATYPE : DWORD {
  kADT_UNKNOWN = 0,
  kADT_BOOL = 1,
  kADT_INT = 2,
  kADT_LONG = 3,
  kADT_DWORD = 4,
  kADT_ASCII = 5,    // narrow text; the size counts its terminating zero
  kADT_UNICODE = 6,  // UTF-16 text; the size in bytes counts its terminator
  kADT_BINARY = 7,
  kADT_SIZE = 8,     // two 32-bit values
  kADT_RECT = 9,     // four 32-bit values: left, top, right, bottom
  kADT_CUSTOMSIZEPARAMS = 10,
};

// The custom page size's parameters (attribute "ParamCustomPageSize"): one
// entry per parameter, in this order.
constexpr DWORD CUSTOMPARAM_WIDTH = 0;
constexpr DWORD CUSTOMPARAM_HEIGHT = 1;
constexpr DWORD CUSTOMPARAM_WIDTHOFFSET = 2;
constexpr DWORD CUSTOMPARAM_HEIGHTOFFSET = 3;
constexpr DWORD CUSTOMPARAM_ORIENTATION = 4;
constexpr DWORD CUSTOMPARAM_MAX = 5;

struct CUSTOMSIZEPARAM {
  LONG dwOrder;
  LONG lMinVal;
  LONG lMaxVal;
};
using PCUSTOMSIZEPARAM = CUSTOMSIZEPARAM*;
static_assert(sizeof(CUSTOMSIZEPARAM) == 12);

// IPrintCoreUI2::SetOptions flags and results (also the result of
// IPrintCoreHelper::SetOptions).
constexpr DWORD SETOPTIONS_FLAG_RESOLVE_CONFLICT = 0x00000001;
constexpr DWORD SETOPTIONS_FLAG_KEEP_CONFLICT = 0x00000002;
constexpr DWORD SETOPTIONS_RESULT_NO_CONFLICT = 0;
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_RESOLVED = 1;
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_REMAINED = 2;

DEFINE_GUID(IID_IPrintCoreHelper, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x01);
DEFINE_GUID(IID_IPrintCoreHelperUni, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x02);
DEFINE_GUID(IID_IPrintCoreHelperPS, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x03);
DEFINE_GUID(IID_IPrintOemDriverUI, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x04);
DEFINE_GUID(IID_IPrintCoreUI2, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x05);

struct IPrintCoreHelper : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureRequested,
                                              PCSTR* ppszOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW pDevmode, DWORD cbSize, BOOL bResolveConflicts,
                                               const PRINT_FEATURE_OPTION* pFOPairs, DWORD cPairs,
                                               PDWORD pcPairsWritten, PDWORD pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW* pDevmode, DWORD cbSize,
                                                           PCSTR pszFeatureKeyword, PCSTR** pConstrainedOptionList,
                                                           DWORD* pdwNumOptions) = 0;
  virtual HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureKeyword,
                                                   PCSTR pszOptionKeyword,
                                                   const PRINT_FEATURE_OPTION** ppFOConstraints,
                                                   DWORD* pdwNumOptions) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR** pFeatureList, DWORD* pdwNumFeatures) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR pszFeatureKeyword, PCSTR** pOptionList,
                                                DWORD* pdwNumOptions) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR* ppszDevFontName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR pszDevFontName) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN pUnkOuter,
                                                                DWORD dwClsContext, REFIID riid, LPVOID* ppv) = 0;

 protected:
  ~IPrintCoreHelper() = default;
};

struct IPrintCoreHelperUni : IPrintCoreHelper {
  virtual HRESULT STDMETHODCALLTYPE CreateGDLSnapshot(PDEVMODEW pDevmode, DWORD cbSize, DWORD dwFlags,
                                                      IStream** ppSnapshotStream) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDefaultGDLSnapshot(DWORD dwFlags, IStream** ppSnapshotStream) = 0;

 protected:
  ~IPrintCoreHelperUni() = default;
};

// Attribute data stay owned by the core and live as long as the helper.
struct IPrintCoreHelperPS : IPrintCoreHelper {
  virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PCSTR pszAttribute, PDWORD pdwDataType, PBYTE* ppbData,
                                                       PDWORD pcbSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PCSTR pszFeatureKeyword, PCSTR pszAttribute,
                                                        PDWORD pdwDataType, PBYTE* ppbData, PDWORD pcbSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionAttribute(PCSTR pszFeatureKeyword, PCSTR pszOptionKeyword,
                                                       PCSTR pszAttribute, PDWORD pdwDataType, PBYTE* ppbData,
                                                       PDWORD pcbSize) = 0;

 protected:
  ~IPrintCoreHelperPS() = default;
};

struct IPrintOemDriverUI : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                        PDWORD pcbNeeded, PDWORD pdwOptionsReturned) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                                       DWORD dwMode) = 0;

 protected:
  ~IPrintOemDriverUI() = default;
};

// Buffers of feature/option lists are multi-strings: zero-terminated texts
// ended by an empty one ("Duplex\0DuplexTumble\0\0").
struct IPrintCoreUI2 : IPrintOemDriverUI {
  virtual HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeaturesRequested,
                                               DWORD cbIn, PSTR pmszFeatureOptionBuf, DWORD cbSize,
                                               PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeatureOptionBuf,
                                               DWORD cbIn, PDWORD pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ poemuiobj, DWORD dwFlags,
                                                           PCSTR pszFeatureKeyword, PSTR pmszConstrainedOptionList,
                                                           DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                   PCSTR pszOptionKeyword, PSTR pmszReasonList, DWORD cbSize,
                                                   PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszAttribute,
                                                       PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                       PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                        PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData,
                                                        DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                       PCSTR pszOptionKeyword, PCSTR pszAttribute,
                                                       PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                       PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ poemuiobj, DWORD dwFlags, PSTR pmszFeatureList,
                                                 DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                PSTR pmszOptionList, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE hPrinter, DWORD dwLevel, PBYTE pCaps,
                                                           DWORD cbSize, PDWORD pcbNeeded) = 0;

 protected:
  ~IPrintCoreUI2() = default;
};
