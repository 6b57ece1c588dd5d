/*
 * Moves an opaque run of bytes and its count between memory and the store that a load event
 * selects. Loading tries the stores in a chain: the document-property file gives way to the
 * per-user key, and that key to the printer data. Saving has no such chain and writes only the
 * store of its own event. SetData must come before a Save that is to write, because it raises the
 * flag Save checks, and a load that ends empty lowers that flag again.
 */
#include "pf/devmode/SwbInfo.h"

#include "pf/common/LoadEvent.h"
#include "pf/common/OtFile.h"
#include "pf/common/PrinterData.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/DocPropFile.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// Default answer for a missing section or key. A stored count consists of hex digits, so it can
// never equal this text.
constexpr WCHAR kNoData[] = W("NoData");

}  // namespace

CSwbInfo::CSwbInfo(IDeviceModelMgr* manager) : m_manager(manager) {}

bool CSwbInfo::Load(HANDLE printer, DWORD event) {
  m_data.clear();
  m_printer = printer;
  bool loaded = true;
  switch (event) {
    case kLoadPrintingDefaults:
      loaded = LoadPrinterData();
      break;
    case kLoadPrintingPreferences:
      loaded = LoadUserData();
      break;
    case kLoadDocumentProperties:
    case kLoadPrintTime:
      loaded = LoadDocPropFileData();
      break;
    default:
      break;
  }
  // A failed load, an event without a store and a stored blob of zero bytes all end here alike. A
  // load that brings bytes leaves the flag as it was, since only SetData raises it.
  if (m_data.empty()) m_valid = false;
  return loaded;
}

bool CSwbInfo::Save(HANDLE printer, DWORD event) {
  m_printer = printer;
  if (!m_valid) return true;
  switch (event) {
    case kLoadPrintingDefaults: {
      // Both writes run before either result is judged, so a count that fails to write does not
      // keep the bytes from being tried.
      const bool size = WritePrinterDataDword(printer, m_keyName.c_str(), m_sizeName.c_str(), m_size);
      const bool data = WritePrinterDataBinary(printer, m_keyName.c_str(), m_dataName.c_str(), m_data);
      return size && data;
    }
    case kLoadPrintingPreferences: {
      const bool size = WritePrinterUserDword(printer, m_keyName, m_sizeName, m_size);
      const bool data = WritePrinterUserBinary(printer, m_keyName, m_dataName, m_data);
      return size && data;
    }
    case kLoadDocumentProperties:
      return SaveDocPropFileData();
    default:
      return true;
  }
}

const std::vector<BYTE>& CSwbInfo::GetData() { return m_data; }

// An empty vector counts as set too: a later Save then writes a count of 0 instead of skipping the
// store.
DWORD CSwbInfo::SetData(const std::vector<BYTE>& bytes) {
  m_data = bytes;
  m_size = static_cast<DWORD>(m_data.size());
  m_valid = true;
  return m_size;
}

bool CSwbInfo::LoadPrinterData() {
  m_data.clear();
  DWORD size = 0;
  const bool sizeRead = ReadPrinterDataDword(m_printer, m_keyName.c_str(), m_sizeName.c_str(), size);
  std::vector<BYTE> data;
  const bool dataRead = ReadPrinterDataBinary(m_printer, m_keyName.c_str(), m_dataName.c_str(), data);
  if (!sizeRead || !dataRead) return false;
  m_size = size;
  m_data = std::move(data);
  return true;
}

bool CSwbInfo::LoadUserData() {
  m_data.clear();
  DWORD size = 0;
  std::vector<BYTE> data;
  if (!ReadPrinterUserDword(m_printer, m_keyName, m_sizeName, size) ||
      !ReadPrinterUserBinary(m_printer, m_keyName, m_dataName, data)) {
    // One unreadable value is enough to leave the user's copy, so count and bytes never come from
    // two different stores.
    return LoadPrinterData();
  }
  m_size = size;
  m_data = std::move(data);
  return true;
}

WString CSwbInfo::DocPropFilePath() {
  WString path;
  if (m_manager == nullptr || FAILED(Otpf::GetOptionWide(*m_manager, "DocPropFileName", path))) return {};
  return IsUsableDocPropFilePath(path) ? path : WString();
}

bool CSwbInfo::LoadDocPropFileData() {
  try {
    const WString path = DocPropFilePath();
    if (path.empty()) return LoadUserData();
    const DWORD fileSize = GetFileSizeOfPath(path.c_str());
    if (fileSize == 0) return LoadUserData();
    // No value is longer than the file that holds it, so this buffer cannot cut the count short.
    std::vector<WCHAR> text(fileSize + 1, 0);
    GetPrivateProfileStringW(m_keyName.c_str(), WideToHex(m_sizeName).c_str(), kNoData, text.data(),
                             static_cast<DWORD>(text.size()), path.c_str());
    const WString sizeText(text.data());
    UINT32 size = 0;
    // The count is kept as four hex digits a character: 0032 turns into the text 2 and then into
    // the number 2.
    if (sizeText.empty() || sizeText == kNoData || !ParseDecimalUInt(WideToUtf8(HexToWide(sizeText)).c_str(), &size)) {
      return LoadUserData();
    }
    // Two digits a byte: a count the file cannot hold is no count.
    if (size > fileSize / 2) return LoadUserData();
    std::vector<BYTE> data(size);
    // The read also fails when the stored length or checksum does not match, which sends the load
    // on to the user's key.
    if (!GetPrivateProfileStructW(m_keyName.c_str(), WideToHex(m_dataName).c_str(), data.data(), size,
                                  path.c_str())) {
      return LoadUserData();
    }
    m_size = size;
    m_data = std::move(data);
    return true;
  } catch (const std::exception&) {
    return LoadUserData();
  }
}

bool CSwbInfo::SaveDocPropFileData() {
  try {
    const WString path = DocPropFilePath();
    if (path.empty()) return false;
    const WString sizeText = WideToHex(Utf8ToWide(std::to_string(m_size)));
    if (!WritePrivateProfileStringW(m_keyName.c_str(), WideToHex(m_sizeName).c_str(), sizeText.c_str(),
                                    path.c_str())) {
      return false;
    }
    return WritePrivateProfileStructW(m_keyName.c_str(), WideToHex(m_dataName).c_str(), m_data.data(),
                                      static_cast<UINT>(m_data.size()), path.c_str());
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Otpf
