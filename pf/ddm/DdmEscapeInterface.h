#pragma once
// The escape interface object: answers escape 4608 on a printing device
// context while an outside program holds the named mutex the document
// events look for. It keeps a copy of the printer's devmode and a device
// model manager with adapters of its own; the program reads and writes items,
// the devmode, margins and the stores' copies through request blocks, and
// asks for everything to be saved back as the printer's settings.
//
// Request block (the escape's input buffer, answered in place; little-endian):
//   0 result (signed 32-bit)  4 category  6 function  8 parameter  12 size
//   16 data (size bytes)

#include <unknwn.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Otpf {

class CDeviceModelMgrDdm;
class IDeviceModelMgr;

// The escape that carries requests.
inline constexpr ULONG kDdmEscape = 4608;

// Request results written into the block's result field.
enum EDdmEscapeResult : LONG {
  kDdmEscDone = 1,
  kDdmEscUnknownParameter = -4,
  kDdmEscBufferTooSmall = -5,
  kDdmEscSizeDiffers = -8,
  kDdmEscFailure = -10,
  kDdmEscUnknownListType = -12,
  kDdmEscNoSuchPaper = -21,
  kDdmEscNoSuchWatermark = -22,
  kDdmEscPrinterNotOpened = -26,
  kDdmEscQueryFailureFirst = -27,  // the query's failure 1; failure 8 is -34
  kDdmEscSupportInfoOff = -35,
};

// The lists and stored copies the object keeps apart from its devmode copy
// (font substitution pairs, watermarks, the security-marking copy, the
// temporary document-property file), filled at open and written back at
// save, and the services that reach outside the model.
class IDdmEscapeStores {
 public:
  virtual ~IDdmEscapeStores() = default;

  // The object's manager (not owned), printer and scope; before the loads.
  virtual void Attach(IDeviceModelMgr* manager, HANDLE printer, DWORD scope) = 0;
  virtual bool LoadFontSubstitutionList() = 0;
  virtual bool LoadWatermarkLists() = 0;
  virtual bool LoadSecurityMarkingCopy() = 0;
  virtual bool SaveFontSubstitutionList(HANDLE printer) = 0;
  virtual bool SaveUserWatermarks() = 0;
  virtual bool SaveSecurityMarkingCopy() = 0;
  virtual void RefreshDeviceCapsFor(HANDLE printer, bool psCore, DWORD requestFlags) = 0;

  // TrueType font -> device font, ANSI names.
  virtual std::map<std::string, std::string>& FontSubstitutions() = 0;
  // The default watermark names, then the user ones (ANSI).
  virtual void GetWatermarkNames(std::vector<std::string>& defaults, std::vector<std::string>& users) = 0;
  virtual LONG SelectWatermark(const std::string& name) = 0;
  virtual LONG AddUserWatermark(const std::string& name) = 0;
  virtual LONG DeleteUserWatermark(const std::string& name) = 0;
  virtual std::vector<BYTE>& SecurityMarkingCopy() = 0;
  // UTF-8 path of the object's temporary document-property file (made on
  // the first call, deleted with the stores); empty when none could be made.
  virtual std::string GetTemporaryFilePath() = 0;
  // The request's data: the address zero-terminated before offset 512, the
  // community zero-terminated after it (null data: no address).
  virtual LONG QueryDeviceConfigurationRequest(const BYTE* data, DWORD size, bool psCore) = 0;
};

class CDdmEscapeInterface {
 public:
  // Escape 4608 only, category 0 function 1000; writes result 1 into the
  // request on success. `requestSize` is the escape's real input size.
  static CDdmEscapeInterface* Create(HANDLE hPrinter, IUnknown* coreHelper, ULONG escape, void* request,
                                     DWORD requestSize);
  // False when not recognised (nothing written); else the result is written
  // into the request. `psCore` picks the PostScript core's helper interface.
  bool Dispatch(IUnknown* coreHelper, ULONG escape, void* request, DWORD requestSize, bool psCore);
  ~CDdmEscapeInterface();

  // The lists and stored copies the requests work on (made with the object;
  // tests hand in a double before opening).
  void SetStores(std::unique_ptr<IDdmEscapeStores> stores);

  CDdmEscapeInterface(const CDdmEscapeInterface&) = delete;
  CDdmEscapeInterface& operator=(const CDdmEscapeInterface&) = delete;

 private:
  CDdmEscapeInterface(HANDLE printer, IUnknown* coreHelper, DWORD scope);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace Otpf
