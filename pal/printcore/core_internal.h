#pragma once
// Internal to otpal: one printer's core driver. It reads the driver's core
// description, keeps the current options of a devmode in its own private
// part (right after the public part) and makes, converts and merges the
// printer's devmodes with the plug-in's part as DocumentPropertiesW does.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pal/printcore/coredescription.h"
#include "pal/printcore/printcore.h"
#include <windows.h>
#include <winddi.h>

namespace pal::printcore {

// A module or driver name as Windows compares it: ASCII letters folded.
inline WString Folded(WString text) {
  for (WCHAR& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
  return text;
}

// The core's private part, Unidrv: a head, then one 16-bit option index per
// feature. wOemOffset, at byte 8, is where the plug-in's private devmode
// begins, counted from the end of the public part (0: there is none).
struct UNIDRV_CORE_HEAD {
  DWORD dwSignature;
  DWORD dwSize;  // the core part: head and option indices
  WORD wOemOffset;
  WORD wOptionCount;
  DWORD dwChecksum;  // of the description's feature and option names
};
static_assert(sizeof(UNIDRV_CORE_HEAD) == 16);
static_assert(offsetof(UNIDRV_CORE_HEAD, wOemOffset) == 8);

// The PostScript core's: the same with the values of its pseudo-features;
// the plug-in's offset lies at byte 114.
struct PSCRIPT_CORE_HEAD {
  DWORD dwSignature;
  DWORD dwSize;
  DWORD dwChecksum;
  WORD wOptionCount;
  WORD wReserved;
  DWORD dwMemoryKilobytes;  // "%PSMemory"
  DWORD dwCustomWidth;      // "%CustomPageSize", points
  DWORD dwCustomHeight;
  DWORD dwCustomWidthOffset;
  DWORD dwCustomHeightOffset;
  DWORD dwCustomFeed;
  BYTE bReserved[74];
  WORD wOemOffset;
  WORD wReserved2;
  WORD wReserved3;
};
static_assert(sizeof(PSCRIPT_CORE_HEAD) == 120);
static_assert(offsetof(PSCRIPT_CORE_HEAD, dwMemoryKilobytes) == 16);
static_assert(offsetof(PSCRIPT_CORE_HEAD, dwCustomFeed) == 36);
static_assert(offsetof(PSCRIPT_CORE_HEAD, wOemOffset) == 114);

inline constexpr DWORD kUnidrvCoreSignature = 0x44494E55;  // "UNID"
inline constexpr DWORD kPscriptCoreSignature = 0x50534350;  // "PCSP"
inline constexpr WORD kCoreDriverVersion = 0x0600;

// The current settings of one devmode.
struct CoreState {
  std::vector<size_t> selection;  // option index per feature
  DWORD memoryKilobytes = 0;
  CustomPageSize customSize;
};

class CPrintCore : public std::enable_shared_from_this<CPrintCore> {
 public:
  // The core of the printer's driver: the first ".gpd" or ".ppd" among its
  // dependent files. Null with the reason when the printer or its driver
  // cannot be read or names no core description.
  static std::shared_ptr<CPrintCore> Open(HANDLE printer, std::string& error);
  // The core of the printer whose plug-in this thread is answering a
  // devmode request for, when there is one; null otherwise.
  static std::shared_ptr<CPrintCore> Serving(HANDLE printer);
  // While it lives, this thread is answering a request of the core's
  // printer through its plug-in (see Serving).
  class CServingScope {
   public:
    explicit CServingScope(CPrintCore& core);
    ~CServingScope();
    CServingScope(const CServingScope&) = delete;
    CServingScope& operator=(const CServingScope&) = delete;

   private:
    CPrintCore* m_previous;
  };
  // Over a description already read (null: none could be read), which
  // cores of the same file may share.
  CPrintCore(CoreKind kind, std::shared_ptr<const CCoreDescription> description, std::string loadError,
             HANDLE printer, WString driverName, WString printerName);

  CoreKind Kind() const { return m_kind; }
  const CCoreDescription* Description() const { return m_description.get(); }
  const std::vector<CoreFeature>& Features() const;
  const std::string& LoadError() const { return m_loadError; }
  HANDLE Printer() const { return m_printer; }

  CoreState Defaults() const;
  DWORD CorePartSize() const;
  // The core part of a devmode of `size` bytes; null with the reason when the
  // devmode holds none of this core's or it is damaged.
  const BYTE* FindCorePart(const DEVMODEW* devmode, size_t size, std::string* why) const;
  // The settings of the devmode's core part, or the defaults (false, with
  // the reason) when it cannot be used.
  bool ReadState(const DEVMODEW* devmode, size_t size, CoreState& state, std::string* why) const;
  // Stores the settings in the devmode's core part; false when it has none.
  bool WriteState(DEVMODEW* devmode, size_t size, const CoreState& state) const;

  // DocumentPropertiesW without a dialog: the size of the printer's devmode
  // for fMode 0, else IDOK with the devmode in `output` (DM_OUT_BUFFER),
  // merged with `input` (DM_IN_BUFFER); a negative value on failure.
  LONG DocumentProperties(DEVMODEW* output, const DEVMODEW* input, DWORD mode);
  // The same into a buffer of the right size.
  bool MakeDevmode(const DEVMODEW* input, std::vector<BYTE>& out);

  // Sets pairs on the state, resolving conflicts when asked without ever
  // changing the features asked to set. E_INVALIDARG (state unchanged) for an
  // unknown feature or option or a value that does not parse.
  HRESULT SetOptions(CoreState& state, bool resolve, const std::vector<std::pair<std::string, std::string>>& pairs,
                     DWORD* result) const;
  // The index of the paper feature ("PaperSize" or "PageSize"); -1 without.
  long PaperFeature() const;
  // The public fields that stand for the feature's option in the state (the
  // paper's dmPaperSize and dmFormName; orientation, duplex, collation,
  // colour and resolution for the Unidrv core's standard features) with
  // their field bits, as the operating system's cores keep them in step;
  // false, nothing written, for a feature without one, an option without a
  // public value (a custom paper size) or a devmode without a whole public
  // part.
  bool WritePublicField(DEVMODEW* devmode, size_t size, const CoreState& state, size_t feature) const;
  // The option text of a feature in a state ("%PSMemory" and
  // "%CustomPageSize" as text).
  std::string OptionText(const CoreState& state, size_t feature) const;

  // Makes this core's devmodes with `method` as the plug-in's DevMode (the
  // rendering plug-in's, for a device context) instead of the
  // user-interface plug-in's.
  void UsePlugIn(DevModeMethod method);

  // Font substitution table shared by the printer's helpers.
  std::map<WString, WString>& FontSubstitutions() { return m_fonts; }

 private:
  // The DevMode of this core's user-interface plug-in object, made on first
  // use; empty when the driver has no plug-in.
  const DevModeMethod& PlugIn() const;
  DWORD OemSize(const DEVMODEW* publicPart) const;
  // DocumentProperties with the plug-in's size, asked when `askedSize` is
  // empty and kept there for the caller's next call.
  LONG Properties(DEVMODEW* output, const DEVMODEW* input, DWORD mode, std::optional<DWORD>& askedSize);
  bool WritePublicPaper(DEVMODEW* devmode, const CoreState& state) const;
  // The other way, as a merge takes an application's devmode: each public
  // field `named` that stands for a feature selects the option with its
  // value (the selected one when it already has it). A value no option has
  // leaves the option. Answers whether the paper was taken.
  bool ReadPublicFields(const DEVMODEW& devmode, DWORD named, CoreState& state) const;
  bool ParseValue(size_t feature, const std::string& text, CoreState& state) const;
  size_t ReplacementOption(const CoreState& state, size_t feature) const;

  CoreKind m_kind;
  std::shared_ptr<const CCoreDescription> m_description;
  std::string m_loadError;
  HANDLE m_printer;
  WString m_driverName;
  WString m_printerName;
  std::map<WString, WString> m_fonts;
  OEMUIOBJ m_uiObject{sizeof(OEMUIOBJ), nullptr};
  mutable std::mutex m_plugInLock;
  mutable bool m_plugInLoaded = false;
  mutable DevModeMethod m_plugIn;
  mutable std::shared_ptr<CUiPlugIn> m_uiPlugIn;
};

// The page a device context prints on, in micrometres: the paper of the
// devmode's core part and its printable area (from the top left corner),
// turned to the orientation.
struct PageGeometry {
  LONG width = 0;
  LONG length = 0;
  CoreRect area;
  bool turned = false;  // landscape: the device's axes are swapped
  bool clockwise = false;  // turned clockwise: the paper's top edge is the page's left one
};
PageGeometry PageOf(const CPrintCore& core, const DEVMODEW& devmode, size_t size);
// What GDI learns of a device printing the page at the resolution (dots
// per inch of the paper's width and length).
void FillGdiInfo(const PageGeometry& page, LONG dpiX, LONG dpiY, bool color, GDIINFO& gdi, DEVINFO& devinfo);

// The Unidrv core's capabilities of a device for one of its devmodes, before
// the plug-in adjusts them: the page of the paper option (its printable area
// from the description), turned to the orientation, at the resolution.
void FillCoreInfo(const CPrintCore& core, const DEVMODEW& devmode, size_t size, GDIINFO& gdi, DEVINFO& devinfo);

// A printer device context's device as one of the cores runs it.
class CCoreDevice {
 public:
  virtual ~CCoreDevice() = default;
  virtual CoreDeviceInfo Describe() const = 0;
  // ResetDC: the device takes the new devmode and keeps its job; false, the
  // old devmode kept, with the reason.
  virtual bool Reset(const DEVMODEW* devmode, std::string& error) = 0;
  // DrvEscape; false when the device has none.
  virtual bool Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output, ULONG& answer) = 0;
};

// The Unidrv core's device of the rendering plug-in that a GPD driver's
// DriverPath names; null with an empty error when the driver has none.
CoreDevicePtr EnableUnidrvDevice(HANDLE printer, LPCWSTR printerName, const DEVMODEW* devmode, std::string& error);
// The PostScript core's own device of a PPD driver: the page is the PPD's
// paper ("*PaperDimension:") with its imageable area at the resolution of
// the devmode's "Resolution" (else "*DefaultResolution:"), turned for a
// landscape devmode, in colour only on a "*ColorDevice:" with a colour
// devmode; the job is a DSC-conforming PostScript document written into
// the spooler's job. Its DrvEscape takes the blocks of injection texts
// (QMFESC_HEADERFOOTER) and answers 0 to any other escape. Null with an
// empty error for a driver of another core.
CoreDevicePtr EnablePostScriptDevice(HANDLE printer, const DEVMODEW* devmode, std::string& error);

// The DEVMODE paper number of a core paper keyword; 0 for a paper without one.
SHORT PublicPaperNumber(const std::string& keyword);

// One object of a printer's user-interface plug-in; it keeps its module
// loaded while it lives.
class CUiModule;
class CUiPlugIn {
 public:
  CUiPlugIn(std::shared_ptr<CUiModule> module, IPrintOemUI* object, IPrintOemUI2* second, HANDLE printer);
  ~CUiPlugIn();
  CUiPlugIn(const CUiPlugIn&) = delete;
  CUiPlugIn& operator=(const CUiPlugIn&) = delete;

  IPrintOemUI* Object() const { return m_object; }
  IPrintOemUI2* Second() const { return m_second; }  // null for a plug-in of the first version
  HANDLE Printer() const { return m_printer; }
  // Publishes the printer's core helper, bound to `devmode` (null: the
  // printer's default), when the object asks for one; once.
  void Publish(const DEVMODEW* devmode);
  // The same, bound to a devmode of `size` bytes that the core has already
  // made for the printer: it is taken as it is, not merged again.
  void PublishMade(const DEVMODEW* devmode, size_t size);

 private:
  void PublishHelper(const DEVMODEW* devmode, size_t madeSize);

  std::shared_ptr<CUiModule> m_module;
  IPrintOemUI* m_object;
  IPrintOemUI2* m_second;
  HANDLE m_printer;
  bool m_published = false;
};

// A new object of the printer's user-interface plug-in; null when the
// driver has none (with the reason when its module does not serve).
std::shared_ptr<CUiPlugIn> LoadUiPlugIn(HANDLE printer, std::string* error);

// The print-ticket provider of a printer's user-interface plug-in; it keeps
// the module loaded while it lives.
class CUiTicketProvider {
 public:
  CUiTicketProvider(std::shared_ptr<CUiModule> module, IPrintOemPrintTicketProvider* provider);
  ~CUiTicketProvider();
  CUiTicketProvider(const CUiTicketProvider&) = delete;
  CUiTicketProvider& operator=(const CUiTicketProvider&) = delete;

  IPrintOemPrintTicketProvider* Provider() const { return m_provider; }

 private:
  std::shared_ptr<CUiModule> m_module;
  IPrintOemPrintTicketProvider* m_provider;
};

// Null when the driver's plug-in serves no provider.
std::shared_ptr<CUiTicketProvider> LoadUiTicketProvider(HANDLE printer);

}  // namespace pal::printcore
