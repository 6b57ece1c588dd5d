/*
 * Builds escape request blocks as byte vectors, reads results back out of them, prepares a
 * printer's stored devmode and replaces the escape object's stores with an in-memory double. A
 * test lays out a block with MakeRequest, hands it to the escape interface and reads the answer
 * with ResultOf and SizeOf. StoresDouble keeps its state in a shared Record, so the test can fill
 * the lists beforehand and still read the logged calls after the object that owned the double is
 * gone.
 */
#pragma once
// Helpers of the escape interface tests and fuzz target: request blocks as
// an outside program lays them out, a printer of a sample model whose stored
// devmode carries the plug-in's block, and a double of the object's stores.

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/common/CoreKind.h"
#include "pf/ddm/DdmEscapeInterface.h"
#include "pf/description/DXDSingleton.h"
#include "tests/support/DevmodeBuilder.h"

namespace escapetest {

// A request block: head and data, the result field zeroed.
inline std::vector<BYTE> MakeRequest(WORD category, WORD function, DWORD param, const std::vector<BYTE>& data = {},
                                     DWORD extraRoom = 0) {
  // The layout is the result at 0, category at 4, function at 6, parameter at 8, size at 12 and
  // data from 16. The size covers data and extra room but not the head: 3 data bytes with 5 extra
  // make a 24-byte block whose size field says 8.
  std::vector<BYTE> block(16 + data.size() + extraRoom, 0);
  const DWORD size = static_cast<DWORD>(data.size() + extraRoom);
  std::memcpy(block.data() + 4, &category, 2);
  std::memcpy(block.data() + 6, &function, 2);
  std::memcpy(block.data() + 8, &param, 4);
  std::memcpy(block.data() + 12, &size, 4);
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!data.empty()) std::memcpy(block.data() + 16, data.data(), data.size());
  return block;
}
// The terminator is part of the data and counts in the request's size, so "ab" gives 3 bytes.
inline std::vector<BYTE> Text(const std::string& text) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}
inline LONG ResultOf(const std::vector<BYTE>& block) {
  LONG result = 0;
  std::memcpy(&result, block.data(), 4);
  return result;
}
// Reads the size field at 12, so the block must hold at least the 16-byte head.
inline DWORD SizeOf(const std::vector<BYTE>& block) {
  DWORD size = 0;
  std::memcpy(&size, block.data() + 12, 4);
  return size;
}

// Stores the printer's devmode (both the shared default and the user's)
// with the plug-in's block at the description's defaults.
inline bool StoreSampleDevmode(HANDLE printer, DWORD coreKind) {
  Otpf::CDXDSingleton singleton;
  Otpf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = singleton.GetDescription(printer);
  } catch (...) {
    return false;
  }
  // A description that cannot be had, by exception or by null, gives false before anything is
  // written to the printer.
  if (description == nullptr) return false;
  ottest::BuiltDevmode built = ottest::DevmodeBuilder(coreKind)
                                   .PrivateBlock(ottest::MakePrivateDevmodeFor(description, printer, coreKind))
                                   .Build();
  // Both structures only point to the devmode inside built, which therefore has to live until the
  // two SetPrinterW calls return.
  PRINTER_INFO_8W shared{built.Public()};
  PRINTER_INFO_9W user{built.Public()};
  // Level 8 is written first, and if it fails the user's devmode at level 9 is not attempted.
  return SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&shared), 0) &&
         SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&user), 0);
}

// The stores' copies in memory: what the lists hold, and which stores a
// save reached.
class StoresDouble : public Otpf::IDdmEscapeStores {
 public:
  struct Record {
    std::map<std::string, std::string> fonts;
    std::vector<std::string> defaults{"Confidential", "Draft"};
    std::map<std::string, int> users;
    std::vector<BYTE> securityMarking;
    std::vector<std::string> calls;
    std::string temporaryPath = "C:\\Temp\\ddm1.tmp";
    int nextWatermark = 1;
  };
  explicit StoresDouble(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

  // Logs "Attach 0" for scope 0, with " none" added when no manager was given.
  void Attach(Otpf::IDeviceModelMgr* manager, HANDLE, DWORD scope) override {
    m_record->calls.push_back("Attach " + std::to_string(scope) + (manager != nullptr ? "" : " none"));
  }
  bool LoadFontSubstitutionList() override { return Call("LoadFonts"); }
  bool LoadWatermarkLists() override { return Call("LoadWatermarks"); }
  bool LoadSecurityMarkingCopy() override { return Call("LoadSecurityMarking"); }
  bool SaveFontSubstitutionList(HANDLE) override { return Call("SaveFonts"); }
  bool SaveUserWatermarks() override { return Call("SaveWatermarks"); }
  bool SaveSecurityMarkingCopy() override { return Call("SaveSecurityMarking"); }
  void RefreshDeviceCapsFor(HANDLE, bool, DWORD flags) override { Call("Refresh " + std::to_string(flags)); }

  std::map<std::string, std::string>& FontSubstitutions() override { return m_record->fonts; }
  void GetWatermarkNames(std::vector<std::string>& defaults, std::vector<std::string>& users) override {
    // The defaults replace what the caller passed, while the user names are appended to it.
    defaults = m_record->defaults;
    for (const auto& [name, id] : m_record->users) users.push_back(name);
  }
  LONG SelectWatermark(const std::string& name) override {
    const bool known =
        std::find(m_record->defaults.begin(), m_record->defaults.end(), name) != m_record->defaults.end() ||
        m_record->users.count(name) != 0;
    return known ? Otpf::kDdmEscDone : Otpf::kDdmEscNoSuchWatermark;
  }
  LONG AddUserWatermark(const std::string& name) override {
    if (std::find(m_record->defaults.begin(), m_record->defaults.end(), name) != m_record->defaults.end())
      return Otpf::kDdmEscFailure;
    // Adding a name again gives it a new number, so a test can tell a replaced watermark from an
    // untouched one.
    m_record->users[name] = m_record->nextWatermark++;
    return Otpf::kDdmEscDone;
  }
  LONG DeleteUserWatermark(const std::string& name) override {
    return m_record->users.erase(name) != 0 ? Otpf::kDdmEscDone : Otpf::kDdmEscNoSuchWatermark;
  }
  std::vector<BYTE>& SecurityMarkingCopy() override { return m_record->securityMarking; }
  std::string GetTemporaryFilePath() override { return m_record->temporaryPath; }
  // The address names the answer: "fail:N" gives the query's failure N.
  LONG QueryDeviceConfigurationRequest(const BYTE* data, DWORD size, bool) override {
    // A missing address is answered before logging, so such a request leaves no Query entry in the
    // calls.
    if (data == nullptr || size == 0 || data[0] == 0) return -28;
    // The address is read up to its first zero, so the data must contain one.
    const std::string address(reinterpret_cast<const char*>(data));
    Call("Query " + address);
    if (address.rfind("fail:", 0) == 0) {
      const int failure = std::stoi(address.substr(5));
      // "fail:3" gives -29, and a number outside 1 to 8, as in "fail:9", gives the general
      // failure. The text after the colon must start with a number, because std::stoi throws
      // otherwise.
      return failure >= 1 && failure <= 8 ? -26 - failure : Otpf::kDdmEscFailure;
    }
    return address == "closed" ? Otpf::kDdmEscPrinterNotOpened : Otpf::kDdmEscDone;
  }

 private:
  // Loads and saves that go through here succeed without touching the lists, so tests judge them
  // by the order of the logged names.
  bool Call(const std::string& name) {
    m_record->calls.push_back(name);
    return true;
  }
  std::shared_ptr<Record> m_record;
};

}  // namespace escapetest
