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

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <unknwn.h>

namespace Otpf {

class CDeviceModelMgrDdm;
class IDdmEscapeStores;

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
