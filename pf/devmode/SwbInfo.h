#pragma once
// The security-marking blob: bytes that the security-marking module defines
// and the framework only keeps, in the store of the caller's load event:
//   printing defaults     printer data, subkey "SWBInfo" of "PrinterDriverData";
//   printing preferences  the subkey "SWBInfo" of the printer's per-user key,
//                         falling back to the printer data;
//   document properties   the document-property file's section "SWBInfo",
//                         falling back to the user's key;
//   print time            as the document properties, but only read (a save
//                         writes nothing).
// Each store holds the byte count ("SWBInfoSize") and the bytes ("SWBInfo");
// in the document-property file both names and the count are in WideToHex
// form and the bytes are a checksummed structure value.

#include <vector>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

class CSwbInfo {
 public:
  // The manager answers "DocPropFileName" (not owned).
  explicit CSwbInfo(IDeviceModelMgr* manager);
  virtual ~CSwbInfo() = default;

  // Replaces the bytes by those of the event's store (with its fallbacks). A
  // load that reads nothing leaves the blob empty and no longer set, so that
  // a later Save cannot overwrite a stored blob with nothing. Other events
  // read nothing and answer true.
  virtual bool Load(HANDLE printer, DWORD event);
  // Writes the bytes to the event's store; true without writing while the
  // blob is not set and for events that write none.
  virtual bool Save(HANDLE printer, DWORD event);
  virtual const std::vector<BYTE>& GetData();
  // Copies the bytes and marks the blob set; answers their count.
  virtual DWORD SetData(const std::vector<BYTE>& bytes);

  // The document-property file's reader and writer.
  bool LoadDocPropFileData();
  bool SaveDocPropFileData();

 private:
  bool LoadPrinterData();
  bool LoadUserData();
  // The document-property file's path when one is set and usable, else "".
  WString DocPropFilePath();

  HANDLE m_printer = nullptr;
  IDeviceModelMgr* m_manager;
  std::vector<BYTE> m_data;
  DWORD m_size = 0;
  bool m_valid = false;
  const WString m_keyName = W("SWBInfo");
  const WString m_dataName = W("SWBInfo");
  const WString m_sizeName = W("SWBInfoSize");
};

}  // namespace Otpf
