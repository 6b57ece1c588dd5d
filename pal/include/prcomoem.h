/*
 * Fixes the binary contract, as vtable order, structure layouts and identifiers, by which a
 * printer driver core and its plug-ins call each other. The core gets a plug-in object from
 * DllGetClassObject and hands it an IUnknown through PublishDriverInterface, from which the
 * plug-in queries the driver or helper interface it wants. A rendering plug-in then works per
 * device context: EnablePDEV yields its private data, DEVOBJ carries that data into later calls,
 * and DisablePDEV ends it. User-interface plug-ins and print-ticket providers have interfaces of
 * their own and work on a devmode instead. No code runs here, so a changed order or size shows up
 * only when the two sides meet.
 */
#pragma once
// The core printer drivers' interfaces with their plug-ins: the helper
// interfaces they hand to them (Unidrv and the PostScript core), with the
// feature/option pair, the attribute data types and the SETOPTIONS flags and
// results; the Unidrv core's rendering-plug-in interface (IPrintOemUni and
// its successors), the core object it publishes to the plug-in
// (IPrintOemDriverUni) and the device object (DEVOBJ) of each device
// context. Methods are declared in their documented order: callers bind them
// by slot.
//
// The identifiers that the plug-ins compare (the rendering plug-in's class,
// IPrintOemUni3, IPrintOemDriverUni, IPrintCoreHelperUni) are the documented
// ones; the others are the stand-in's own: nothing here talks to a binary
// built against the platform's headers.

#include <oleauto.h>
#include <printoem.h>
#include <unknwn.h>
#include <winddi.h>
#include <wingdi.h>
#include <wintypes.h>

// One setting as a pair of keywords, for example "Duplex" with "DuplexTumble". The structure holds
// bare pointers, so both texts must outlive every use of the pair.
struct PRINT_FEATURE_OPTION {
  PCSTR pszFeature;
  PCSTR pszOption;
};
using PPRINT_FEATURE_OPTION = PRINT_FEATURE_OPTION*;
// Two 8-byte pointers. Arrays of pairs cross the module boundary, so both sides must step by 16
// bytes; a build with 4-byte pointers stops here.
static_assert(sizeof(PRINT_FEATURE_OPTION) == 16);

// Types of the attribute data that the cores answer.
enum EATTRIBUTE_DATATYPE : DWORD {
  // The type tells the receiver how to read a block of raw bytes, so it must be looked at before
  // the data pointer is cast.
  kADT_UNKNOWN = 0,
  kADT_BOOL = 1,
  kADT_INT = 2,
  kADT_LONG = 3,
  kADT_DWORD = 4,
  // A six-letter text such as "Letter" therefore has size 7.
  kADT_ASCII = 5,    // narrow text; the size counts its terminating zero
  // A two-character text such as "A4" has size 6: two bytes for each of the two characters and two
  // for the terminator.
  kADT_UNICODE = 6,  // UTF-16 text; the size in bytes counts its terminator
  kADT_BINARY = 7,
  // Size 8.
  kADT_SIZE = 8,     // two 32-bit values
  // Size 16.
  kADT_RECT = 9,     // four 32-bit values: left, top, right, bottom
  // An array of CUSTOMSIZEPARAM indexed by the CUSTOMPARAM_ constants; with all five entries it
  // takes 5 * 12 = 60 bytes.
  kADT_CUSTOMSIZEPARAMS = 10,
};

// The custom page size's parameters (attribute "ParamCustomPageSize"): one
// entry per parameter, in this order.
constexpr DWORD CUSTOMPARAM_WIDTH = 0;
constexpr DWORD CUSTOMPARAM_HEIGHT = 1;
constexpr DWORD CUSTOMPARAM_WIDTHOFFSET = 2;
constexpr DWORD CUSTOMPARAM_HEIGHTOFFSET = 3;
constexpr DWORD CUSTOMPARAM_ORIENTATION = 4;
// The number of entries, not an index: valid indexes run from 0 to 4. A new parameter has to go
// before it and raise it.
constexpr DWORD CUSTOMPARAM_MAX = 5;

// The range of one custom-size parameter. Which parameter it describes follows from its place in
// the array, not from a field, so the entries must not be sorted or compacted.
struct CUSTOMSIZEPARAM {
  LONG dwOrder;
  LONG lMinVal;
  LONG lMaxVal;
};
using PCUSTOMSIZEPARAM = CUSTOMSIZEPARAM*;
// Three 32-bit values without padding. This fails where LONG is taken from a 64-bit `long`, which
// would double the size and shift every entry after the first.
static_assert(sizeof(CUSTOMSIZEPARAM) == 12);

// IPrintCoreUI2::SetOptions flags and results (also the result of
// IPrintCoreHelper::SetOptions).
constexpr DWORD SETOPTIONS_FLAG_RESOLVE_CONFLICT = 0x00000001;
// The two flags are separate bits and ask for opposite treatment of a conflict.
// IPrintCoreHelper::SetOptions expresses the same choice with its BOOL bResolveConflicts instead.
constexpr DWORD SETOPTIONS_FLAG_KEEP_CONFLICT = 0x00000002;
constexpr DWORD SETOPTIONS_RESULT_NO_CONFLICT = 0;
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_RESOLVED = 1;
// The results are plain values and not bits, so compare them for equality: testing for bit 0 would
// miss this one. The settings still contradict each other after the call, which the HRESULT alone
// need not show.
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_REMAINED = 2;

// The identifiers of this family differ in their last byte alone. A new one needs a byte not yet
// taken, also by the rendering interfaces further down (06 and 07); a duplicate would make
// QueryInterface hand out an object with the wrong vtable.
DEFINE_GUID(IID_IPrintCoreHelper, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x01);
// {A89EC53E-3905-49C6-9C1A-C0A88117FDB6}
DEFINE_GUID(IID_IPrintCoreHelperUni, 0xa89ec53e, 0x3905, 0x49c6, 0x9c, 0x1a, 0xc0, 0xa8, 0x81, 0x17, 0xfd, 0xb6);
DEFINE_GUID(IID_IPrintCoreHelperPS, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x03);
DEFINE_GUID(IID_IPrintOemDriverUI, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x04);
DEFINE_GUID(IID_IPrintCoreUI2, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x05);

// Reads and changes driver settings by keyword, directly on a devmode that the caller passes with
// its size. After the three IUnknown slots its nine methods take slots 3 to 11, and derived
// interfaces go on at 12; a method added here would move theirs.
struct IPrintCoreHelper : IUnknown {
  // The devmode is const and the answer is a pointer to read-only text rather than a filled
  // buffer, so the caller must not write through it.
  virtual HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureRequested,
                                              PCSTR* ppszOption) = 0;
  // Edits the devmode in place, hence no const here. The pairs are counted by cPairs, not ended by
  // a null entry. *pcPairsWritten and *pdwResult report separately how many pairs were taken and
  // what became of conflicts (SETOPTIONS_RESULT_), so a caller needs both besides the HRESULT.
  virtual HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW pDevmode, DWORD cbSize, BOOL bResolveConflicts,
                                               const PRINT_FEATURE_OPTION* pFOPairs, DWORD cPairs,
                                               PDWORD pcPairsWritten, PDWORD pdwResult) = 0;
  // Hands out an array of keyword pointers with its element count; unlike the method of the same
  // name in IPrintCoreUI2, it takes no buffer and no byte size.
  virtual HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW* pDevmode, DWORD cbSize,
                                                           PCSTR pszFeatureKeyword, PCSTR** pConstrainedOptionList,
                                                           DWORD* pdwNumOptions) = 0;
  // Explains a single option: the answer is an array of the feature/option pairs that rule it out,
  // and the count is in pairs, not bytes.
  virtual HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureKeyword,
                                                   PCSTR pszOptionKeyword,
                                                   const PRINT_FEATURE_OPTION** ppFOConstraints,
                                                   DWORD* pdwNumOptions) = 0;
  // Takes no devmode, as does EnumOptions: the lists describe what the driver offers, not what is
  // currently selected. A name from this list is the keyword that EnumOptions expects.
  virtual HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR** pFeatureList, DWORD* pdwNumFeatures) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR pszFeatureKeyword, PCSTR** pOptionList,
                                                DWORD* pdwNumOptions) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR* ppszDevFontName) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR pszDevFontName) = 0;
  // Has the parameters of CoCreateInstance in the same order, so a plug-in can switch between the
  // two calls without changing its arguments, for instance with CLSID_DOMDocument60.
  virtual HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN pUnkOuter,
                                                                DWORD dwClsContext, REFIID riid, LPVOID* ppv) = 0;

 protected:
  // Protected and not virtual, here and in the other interfaces: `delete` through an interface
  // pointer does not compile, so an object's life ends through Release, and no destructor entry
  // disturbs the slot numbers.
  ~IPrintCoreHelper() = default;
};

// Adds the snapshot calls in slots 12 and 13. IPrintCoreHelperPS uses the same slots for attribute
// calls, so get the right interface with QueryInterface; casting one helper to the other would
// call a method with foreign arguments.
struct IPrintCoreHelperUni : IPrintCoreHelper {
  // The snapshot comes back as a new interface pointer, which the caller releases. This call
  // reflects the settings in the given devmode; CreateDefaultGDLSnapshot takes none.
  virtual HRESULT STDMETHODCALLTYPE CreateGDLSnapshot(PDEVMODEW pDevmode, DWORD cbSize, DWORD dwFlags,
                                                      IStream** ppSnapshotStream) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateDefaultGDLSnapshot(DWORD dwFlags, IStream** ppSnapshotStream) = 0;

 protected:
  ~IPrintCoreHelperUni() = default;
};

// Attribute data stay owned by the core and live as long as the helper.
struct IPrintCoreHelperPS : IPrintCoreHelper {
  // The three attribute calls differ in how far they narrow the search: the whole driver, one
  // feature, or one option of a feature. Each sets the data type, the pointer and the size
  // together; the pointer must be neither freed nor written through.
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

// Settings access for a user-interface plug-in. Its three methods fill slots 3 to 5, which
// IPrintCoreUI2 keeps as its own beginning, so a pointer to the latter serves wherever this one is
// asked for.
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
  // Both lists are multi-strings, whose lengths count every terminator: the example above takes 6
  // + 1 + 12 + 1 + 1 = 21 bytes. The output goes into the caller's buffer of cbSize bytes, and
  // *pcbNeeded tells the size required.
  virtual HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeaturesRequested,
                                               DWORD cbIn, PSTR pmszFeatureOptionBuf, DWORD cbSize,
                                               PDWORD pcbNeeded) = 0;
  // Works on the settings behind `poemuiobj` rather than on a devmode argument. dwFlags takes a
  // SETOPTIONS_FLAG_ value and *pdwResult a SETOPTIONS_RESULT_ value.
  virtual HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pmszFeatureOptionBuf,
                                               DWORD cbIn, PDWORD pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ poemuiobj, DWORD dwFlags,
                                                           PCSTR pszFeatureKeyword, PSTR pmszConstrainedOptionList,
                                                           DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ poemuiobj, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                   PCSTR pszOptionKeyword, PSTR pmszReasonList, DWORD cbSize,
                                                   PDWORD pcbNeeded) = 0;
  // Copies the attribute into the caller's buffer, whereas IPrintCoreHelperPS lends a pointer to
  // the core's own data. The bytes read the same way in both cases, by EATTRIBUTE_DATATYPE.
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

// The Unidrv core and its rendering plug-in ---------------------------------

// {6D6ABF26-9F38-11D1-882A-00C04FB961EC}: the class the core asks a rendering
// plug-in's DllGetClassObject for.
DEFINE_GUID(CLSID_OEMRENDER, 0x6d6abf26, 0x9f38, 0x11d1, 0x88, 0x2a, 0x00, 0xc0, 0x4f, 0xb9, 0x61, 0xec);
// {4E4A7747-BC76-4AED-ACC8-C76AF22AAD43}
DEFINE_GUID(IID_IPrintOemUni3, 0x4e4a7747, 0xbc76, 0x4aed, 0xac, 0xc8, 0xc7, 0x6a, 0xf2, 0x2a, 0xad, 0x43);
// {D67EBBF1-78BF-11D1-9480-00A0C90640B8}
DEFINE_GUID(IID_IPrintOemDriverUni, 0xd67ebbf1, 0x78bf, 0x11d1, 0x94, 0x80, 0x00, 0xa0, 0xc9, 0x06, 0x40, 0xb8);
DEFINE_GUID(IID_IPrintOemUni, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x06);
DEFINE_GUID(IID_IPrintOemUni2, 0x4f5b2a10, 0x6c1d, 0x4e7a, 0x90, 0x21, 0x3b, 0x5e, 0x7c, 0x11, 0xa0, 0x07);

// GetInfo modes.
constexpr DWORD OEMGI_GETSIGNATURE = 1;
constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
constexpr DWORD OEMGI_GETVERSION = 3;
constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;
// The one mode whose answer is a choice, an OEMPUBLISH_ value, and not a description of the
// plug-in. It decides which object PublishDriverInterface later receives.
constexpr DWORD OEMGI_GETREQUESTEDHELPERINTERFACES = 5;
// GETREQUESTEDHELPERINTERFACES answers: the core then publishes its helper.
constexpr DWORD OEMPUBLISH_DEFAULT = 0;
constexpr DWORD OEMPUBLISH_IPRINTCOREHELPER = 1;

// GetPDEVAdjustment types: the imageable area (four 32-bit words: x, y,
// width, height) and the physical paper size (two).
constexpr DWORD PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE = 8;
constexpr DWORD PDEV_ADJUST_PHYSICAL_PAPER_SIZE_TYPE = 16;

using PDEVOEM = PVOID;

// The core's device object of one device context, handed to every plug-in
// call; GDI sees it as the surface's dhpdev.
struct DEVOBJ {
  // Four bytes of padding follow, because the pointer after it is aligned to 8.
  DWORD dwSize;
  // Belongs to the plug-in; the core merely carries it from call to call. It has no meaning until
  // EnablePDEV has succeeded and none after DisablePDEV.
  PDEVOEM pdevOEM;    // what the plug-in's EnablePDEV answered
  HANDLE hEngine;
  HANDLE hPrinter;
  HANDLE hOEM;
  PDEVMODEW pPublicDM;
  PVOID pOEMDM;       // the plug-in's private part of the context's devmode
  PVOID pDrvProcs;
};
using PDEVOBJ = DEVOBJ*;
// 4 bytes of size, 4 of padding and seven 8-byte pointers or handles: 8 + 7 * 8 = 64.
static_assert(sizeof(DEVOBJ) == 64);
// The offsets are checked besides the total, since two swapped fields of equal size would leave
// the total at 64 and still make plug-ins read the wrong one.
static_assert(offsetof(DEVOBJ, pdevOEM) == 8 && offsetof(DEVOBJ, hPrinter) == 24);
static_assert(offsetof(DEVOBJ, pPublicDM) == 40 && offsetof(DEVOBJ, pOEMDM) == 48);

// Declared without a body: the interfaces below pass these by pointer alone. Code that reads their
// fields needs the full definitions.
struct BITMAPINFOHEADER;
struct IPPARAMS;
struct OEMMEMORYUSAGE;
struct UNIFONTOBJ;
struct FINVOCATION;

// What the core publishes to its rendering plug-in.
struct IPrintOemDriverUni : IUnknown {
  // `pOutput` is untyped and cbSize bounds what may be written to it, so the caller must know what
  // data the feature yields.
  virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                                        PDWORD pcbNeeded, PDWORD pdwOptionsReturned) = 0;
  // Writes into the device context's print job.
  virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                                     DWORD* pdwResult) = 0;
  // The movement's outcome comes back in *piResult, apart from the HRESULT, which speaks for the
  // call itself.
  virtual HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ pdevobj, INT x, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ pdevobj, INT y, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer,
                                                           DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ pdevobj, DWORD dwType, PVOID pInputData, PVOID pBuffer,
                                                  DWORD cbSize, PDWORD pcbNeeded) = 0;
  // Takes no PDEVOBJ: the device object is reached through the surface's dhpdev. The parameters
  // match those of IPrintOemUni::TextOutAsBitmap, so a plug-in can pass a text call on unchanged.
  virtual HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                                  RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                  BRUSHOBJ* pboOpaque, POINTL* pptlBrushOrg, MIX mix) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait) = 0;

 protected:
  ~IPrintOemDriverUni() = default;
};

// What a rendering plug-in implements. All methods are pure virtual, so a plug-in must fill even
// the slots it has no use for. It does not derive from IPrintOemCommon although it also has
// GetInfo and DevMode, so it cannot be passed as one.
struct IPrintOemUni : IUnknown {
  // Receives a plain IUnknown. The plug-in queries it for the interface it needs and keeps that
  // reference until it is done; a pointer stored without a reference may dangle.
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
  // The plug-in returns its data for this device context through *pDevOem, and that value becomes
  // DEVOBJ::pdevOEM. pGdiInfo and pDevInfo are not const and come with their sizes, so check
  // cjGdiInfo and cjDevInfo before changing fields.
  virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns,
                                               HSURF* phsurfPatterns, ULONG cjGdiInfo, GDIINFO* pGdiInfo,
                                               ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
                                               PDEVOEM* pDevOem) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) = 0;
  // Sees both device objects at once, which is the chance to carry state from the old context over
  // to the new one. Each still has its own DisablePDEV, so data shared by both must not be freed
  // twice.
  virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
  // Asks by narrow method name whether the plug-in really serves a method, since a filled vtable
  // slot cannot tell a working method from an empty one. The answer can travel only in the
  // HRESULT.
  virtual HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR pMethodName) = 0;
  // The hooks a device context's surface takes (HOOK_ flags).
  virtual HRESULT STDMETHODCALLTYPE DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount,
                                                    PDWORD pdwParams, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap,
                                                    BITMAPINFOHEADER* pBitmapInfoHeader, PBYTE pColorTable,
                                                    DWORD dwCallbackID, IPPARAMS* pIPParams, PBYTE* ppbResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen,
                                                DWORD dwOutLen, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX,
                                                    DWORD dwHTPatternY, DWORD dwHTNumPatterns, DWORD dwCallbackID,
                                                    PBYTE pResource, DWORD dwResourceSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ pdevobj, OEMMEMORYUSAGE* pMemoryUsage) = 0;
  virtual HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf, DWORD dwSize,
                                               DWORD* pcbcNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, HGLYPH hGlyph,
                                                      PDWORD pdwWidth, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD dwType, DWORD dwCount,
                                                  PVOID pGlyph) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, FINVOCATION* pFInv) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                                    RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                    BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) = 0;

 protected:
  ~IPrintOemUni() = default;
};

// Extends the vtable at its end, after the 23 methods of IPrintOemUni, so WritePrinter is slot 26.
// Older callers keep working because nothing before it moves.
struct IPrintOemUni2 : IPrintOemUni {
  virtual HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer, PDWORD pcbWritten) = 0;

 protected:
  ~IPrintOemUni2() = default;
};

struct IPrintOemUni3 : IPrintOemUni2 {
  // *pbAdjustmentDone says whether the plug-in changed anything, separately from the HRESULT. The
  // buffer's layout depends on the type: four 32-bit words (16 bytes) for the imageable area, two
  // (8 bytes) for the paper size.
  virtual HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwPDEVAdjustType, PVOID pBuf,
                                                      DWORD cbBuffer, BOOL* pbAdjustmentDone) = 0;

 protected:
  ~IPrintOemUni3() = default;
};

// The user-interface plug-in ------------------------------------------------

// {ABCE80D7-9F46-11D1-882A-00C04FB961EC}: the class the core asks a
// user-interface plug-in's DllGetClassObject for.
DEFINE_GUID(CLSID_OEMUI, 0xabce80d7, 0x9f46, 0x11d1, 0x88, 0x2a, 0x00, 0xc0, 0x4f, 0xb9, 0x61, 0xec);
// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}
DEFINE_GUID(IID_IPrintOemUI, 0xc6a7a9d0, 0x774c, 0x11d1, 0x94, 0x7f, 0x00, 0xa0, 0xc9, 0x06, 0x40, 0xb8);
// {292515F9-B54B-489B-9275-BAB56821395E}
DEFINE_GUID(IID_IPrintOemUI2, 0x292515f9, 0xb54b, 0x489b, 0x92, 0x75, 0xba, 0xb5, 0x68, 0x21, 0x39, 0x5e);

// The property-sheet session block of the common property-sheet interface
// (<compstui.h>) and the spooler's print-query block: pointed at only.
struct _PROPSHEETUI_INFO;
struct _DEVQUERYPRINT_INFO;

// The beginning shared by the user-interface plug-in interfaces, giving GetInfo slot 3 and DevMode
// slot 4.
struct IPrintOemCommon : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;

 protected:
  ~IPrintOemCommon() = default;
};

// What a user-interface plug-in implements: property sheets, device capabilities and printer
// events. Calls that concern a document get the public devmode and the plug-in's private part as
// two separate pointers.
struct IPrintOemUI : IPrintOemCommon {
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(_PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(_PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, _DEVQUERYPRINT_INFO* pDQPInfo,
                                                    PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
  // The capability's value goes to *dwResult, since the return value is taken by the HRESULT;
  // dwOld brings in the value from before this call.
  virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName,
                                                       WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM,
                                                       PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                                 LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                                LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM,
                                                      PVOID pOEMDM, ULONG ulQueryMode, VOID* pvProfileData,
                                                      ULONG* pcbProfileData, FLONG* pflProfileData) = 0;
  virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) = 0;

 protected:
  ~IPrintOemUI() = default;
};

struct IPrintOemUI2 : IPrintOemUI {
  virtual HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel,
                                                       LPBYTE lpAttributeInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD dwMode) = 0;
  // Input and output have separate buffers with separate sizes, so the plug-in must check cbIn and
  // cbOut each on its own. *piResult carries the event's outcome.
  virtual HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn,
                                                  ULONG cbOut, PVOID pvOut, PINT piResult) = 0;

 protected:
  ~IPrintOemUI2() = default;
};

// The core's print-ticket provider of a plug-in ------------------------------

struct IXMLDOMDocument2;

// BindPrinter's options.
enum OEMPTOPTS : INT {
  // The enumeration is fixed to INT, so a plug-in that stores through the POEMPTOPTS pointer of
  // BindPrinter writes exactly the four bytes the caller set aside.
  OEMPT_DEFAULT = 0,
  OEMPT_NOSNAPSHOT = 1,
};
using POEMPTOPTS = OEMPTOPTS*;

constexpr HRESULT E_VERSION_NOT_SUPPORTED = static_cast<HRESULT>(0x80040001u);
// A success code other than S_OK: test with SUCCEEDED, as a comparison with S_OK would treat it as
// failure. It differs from E_VERSION_NOT_SUPPORTED in the top bit alone, so the whole value must
// be kept when codes are passed on.
constexpr HRESULT S_PT_NO_CONFLICT = static_cast<HRESULT>(0x00040001);
constexpr HRESULT S_PT_CONFLICT_RESOLVED = static_cast<HRESULT>(0x00040002);
constexpr HRESULT E_PRINTTICKET_FORMAT = static_cast<HRESULT>(0x80040003u);

// {91723892-45D2-48E2-9EC9-562379DAF992}: the class of a plug-in's
// print-ticket provider.
DEFINE_GUID(CLSID_OEMPTPROVIDER, 0x91723892, 0x45d2, 0x48e2, 0x9e, 0xc9, 0x56, 0x23, 0x79, 0xda, 0xf9, 0x92);
// {BCF5E011-F60A-49FF-AB2F-E06F4ABDF281}
DEFINE_GUID(IID_IPrintOemPrintTicketProvider, 0xbcf5e011, 0xf60a, 0x49ff, 0xab, 0x2f, 0xe0, 0x6f, 0x4a, 0xbd, 0xf2,
            0x81);

// Translates between the XML print ticket and the devmode, in both directions. The documents come
// as IXMLDOMDocument2 pointers made by the caller; the provider works inside them and never
// returns a new document.
struct IPrintOemPrintTicketProvider : IUnknown {
  // The plug-in sets a pointer to an array of versions and its length; in a parameter list `INT*
  // ppVersions[]` means INT**. BindPrinter then takes one version by value.
  virtual HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) = 0;
  // Apart from the printer and the version, the arguments are pointers through which the plug-in
  // answers. The namespaces are an array of BSTRs with its count, so they need BSTR allocation,
  // not plain wide strings.
  virtual HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, POEMPTOPTS pOptions,
                                                INT* pDevModeFlags, INT* cNamespaces, BSTR** ppNamespaces) = 0;
  virtual HRESULT STDMETHODCALLTYPE PublishPrintTicketHelper(IUnknown* pHelper) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) = 0;
  // The ticket is the input and the two devmode parts are the output, each bounded by its own
  // size. ConvertDevModeToPrintTicket has the same blocks with the roles reversed and the document
  // last.
  virtual HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmode,
                                                                PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                                                PVOID pPrivateDevmode) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode,
                                                                ULONG cbDrvPrivateSize, PVOID pPrivateDevmode,
                                                                IXMLDOMDocument2* pPrintTicket) = 0;
  // Here the ticket is context and the second document is the one to be completed.
  virtual HRESULT STDMETHODCALLTYPE CompletePrintCapabilities(IXMLDOMDocument2* pPrintTicket,
                                                              IXMLDOMDocument2* pCapabilities) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandIntentOptions(IXMLDOMDocument2* pPrintTicket) = 0;
  // May change the ticket it is given, so callers should go on with the document as it stands
  // after the call. S_PT_NO_CONFLICT and S_PT_CONFLICT_RESOLVED tell whether it had to.
  virtual HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) = 0;

 protected:
  ~IPrintOemPrintTicketProvider() = default;
};
