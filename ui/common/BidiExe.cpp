/*
 * Starts the status program a device description names for a printer, and keeps that program's
 * settings and a sheet count in the printer's user key. Prepare resolves the printer, its name and
 * the program's path and stores them in the object; Run works only after a Prepare that succeeded.
 * The settings and count methods are static: they use none of that state, only the printer and
 * subkey the caller passes.
 */
#include "ui/common/BidiExe.h"

#include <string>
#include <vector>

#include <shellapi.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pf/common/DriverInfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/Wipe.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/layout/ResourceAccess.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otui {
namespace {

constexpr DWORD kPollingInterval = 10;
constexpr WCHAR kHelpContext[] = W(",11250");

// The first call only asks for the size and is expected to fail; if it leaves the size at 0, the
// result is empty. The name points into the buffer, so it is copied out before the buffer goes.
WString PrinterNameOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4W)) return WString();
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return WString();
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  return info->pPrinterName != nullptr ? WString(info->pPrinterName) : WString();
}

}  // namespace

bool CBidiExe::Prepare(Otpf::IDataMgr& dataMgr) {
  // Cleared first, so a failure after an earlier success does not leave Run starting the old
  // program.
  m_prepared = false;
  Otpf::IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  m_printer = manager != nullptr ? manager->GetPrinter() : nullptr;
  if (m_printer == nullptr) return false;
  m_printerName = PrinterNameOf(m_printer);
  if (m_printerName.empty()) return false;
  Otpf::CDeviceDescription_PlugIn* description = nullptr;
  // An exception from the lookup ends like a missing description: Prepare returns false.
  try {
    description = Otpf::CDXDSingleton::GetInstance()->GetDescription(m_printer);
  } catch (const std::exception&) {
    description = nullptr;
  }
  if (description == nullptr) return false;
  std::string program;
  if (FAILED(dataMgr.GetGlobalAttributeString("*BidiEXE:", program)) || program.empty()) return false;
  // A program the description names is one beside it, as its modules are:
  // a path elsewhere would start a program of anybody's.
  const WString name = pal::utf::ToUtf16(program);
  if (!Otpf::CResourceAccess::IsPlainFileName(name)) return false;
  // No separator is added here, so the directory has to end in one.
  m_program = description->GetDirectory() + name;
  m_prepared = true;
  return true;
}

bool CBidiExe::Run(bool update) {
  if (!m_prepared) return false;
  // The name goes between quotes: one that holds a quote would end the
  // argument early and let the rest pass as further arguments.
  if (m_printerName.find(u'"') != WString::npos) return false;
  WString parameters = W("\"") + m_printerName + W("\"");
  if (update) parameters += W(" -u");
  const HINSTANCE started = ShellExecuteW(nullptr, nullptr, m_program.c_str(), parameters.c_str(), nullptr, SW_SHOW);
  // What ShellExecuteW returns is no real handle but a number, and values up to 32 are error
  // codes.
  return (reinterpret_cast<INT_PTR>(started) & 0xFFFF) > 32;
}

// Values written before a failure stay in place; nothing is rolled back.
bool CBidiExe::WriteSettings(const BidiSettingsKey& key, Otpf::IDataMgr& dataMgr) {
  struct Source {
    const WCHAR* value;
    const char* name;
    bool feature;  // an option, else a description-wide keyword
    bool secret;   // a credential of the device: stored scrambled
  };
  static constexpr Source kSources[] = {
      {W("DeviceAddress"), "NetworkAddress", true, false},
      {W("SNMPCNString"), "CommunityName", true, true},
      {W("DataFileName"), "*BidiDAT:", false, false},
      {W("PellinFileName"), "*DeviceDLL:", false, false},
  };
  for (const Source& source : kSources) {
    std::string text;
    // Wipes the text on each way out of the loop body, the early returns included, as it may hold
    // the credential in the clear.
    const Otpf::CWipeOnExit wipe(text);
    const HRESULT read = source.feature ? dataMgr.GetOptionString(source.name, text)
                                        : dataMgr.GetGlobalAttributeString(source.name, text);
    if (FAILED(read)) return false;
    if (source.secret) {
      std::string scrambled = Otpf::EncodeScrambledText(text);
      // An empty result from a text that was not empty means the scrambling failed; stopping here
      // keeps the value from being written. An empty credential goes on.
      if (!text.empty() && scrambled.empty()) return false;
      // After the swap text holds the scrambled form and the other string the clear one, which is
      // wiped at once.
      text.swap(scrambled);
      Otpf::CWipeOnExit<std::string>::Wipe(scrambled);
    }
    if (!Otpf::WritePrinterUserString(key.printer, key.subKey, source.value, pal::utf::ToUtf16(text))) return false;
  }
  const WString help = Otpf::FindDependentFile(key.printer, W(".chm"));
  const size_t slash = help.rfind(u'\\');
  if (help.empty() || slash == WString::npos) return false;
  // Only the file name is stored, with the help context behind it: a path ending in "\abc.chm"
  // becomes "abc.chm,11250".
  if (!Otpf::WritePrinterUserString(key.printer, key.subKey, W("HelpFileID"), help.substr(slash + 1) + kHelpContext))
    return false;
  return Otpf::WritePrinterUserDword(key.printer, key.subKey, W("PollingInterval"), kPollingInterval);
}

bool CBidiExe::IncrementSheetCount(const BidiSettingsKey& key) {
  DWORD count = 0;
  if (!Otpf::ReadPrinterUserDword(key.printer, key.subKey, kSheetCountValue, count)) count = 0;
  return Otpf::WritePrinterUserDword(key.printer, key.subKey, kSheetCountValue, count + 1);
}

bool CBidiExe::DecrementSheetCount(const BidiSettingsKey& key) {
  DWORD count = 0;
  // The check for 0 also keeps the unsigned count from wrapping round to 4294967295.
  if (!Otpf::ReadPrinterUserDword(key.printer, key.subKey, kSheetCountValue, count) || count == 0) return false;
  return Otpf::WritePrinterUserDword(key.printer, key.subKey, kSheetCountValue, count - 1);
}

}  // namespace Otui
