#pragma once
// The status program's side of the user interface: the device description
// may name a program of the package ("*BidiEXE:") that shows the printer's
// state; the user interface writes its settings and the count of this
// user's open document sheets under the printer's "Printer Bidi" key, and
// starts it with the printer's name. The device's SNMP community name, a
// credential, is written as the scrambler's text ("SNMPCNString"): the
// status program unscrambles it with the machine's scramble key, as the
// driver reads its other secrets.

#include <windows.h>
#include "pf/model/DataMgr.h"

namespace Otui {

inline constexpr WCHAR kBidiSubKey[] = W("Printer Bidi");
inline constexpr WCHAR kSheetCountValue[] = W("ReferenceCounter");

// The status program's settings key of one printer.
struct BidiSettingsKey {
  HANDLE printer = nullptr;
  WString subKey = kBidiSubKey;
};

class CBidiExe {
 public:
  virtual ~CBidiExe() = default;
  // Finds the printer, its name and the program; false when any is missing.
  bool Prepare(Otpf::IDataMgr& dataMgr);
  // Starts the program for the printer (" -u": the user asked for it);
  // false, nothing started, when Prepare failed or the start failed.
  virtual bool Run(bool update);
  // The program's settings, in order, stopping at the first that fails.
  static bool WriteSettings(const BidiSettingsKey& key, Otpf::IDataMgr& dataMgr);
  const WString& ProgramPath() const { return m_program; }
  const WString& PrinterName() const { return m_printerName; }
  // A count that cannot be read counts as 0; true when the write worked.
  static bool IncrementSheetCount(const BidiSettingsKey& key);
  // False, nothing written, when the count cannot be read or is 0.
  static bool DecrementSheetCount(const BidiSettingsKey& key);

 private:
  HANDLE m_printer = nullptr;
  WString m_printerName;
  WString m_program;
  bool m_prepared = false;
};

}  // namespace Otui
