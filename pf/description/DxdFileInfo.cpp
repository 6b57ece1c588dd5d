#include "pf/description/DxdFileInfo.h"

#include <memory>
#include <stdexcept>

#include "pal/winspool.h"

namespace Otpf {

namespace {

// Extensions of the description sources, in the order of the merge passes.
constexpr LPCWSTR kSourcePasses[][2] = {
    {W(".dxdb"), W(".dxd")},
    {W(".dxdt"), nullptr},
    {W(".dxds"), nullptr},
};

// Dependent files that the driver writes itself: its cache and its stored
// default devmode. They change without the description changing.
constexpr LPCWSTR kWrittenByDriver[] = {W(".dxdc"), W(".dxdm")};

constexpr DWORD kTempPathBuffer = 8192;

// The text from the last "." of the name equals the extension, folding only
// "A" to "Z" to lower case.
bool HasFileExtension(const WString& name, const WString& extension) {
  const size_t dot = name.find_last_of(u'.');
  if (dot == WString::npos || name.size() - dot != extension.size()) return false;
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < extension.size(); ++i) {
    if (fold(name[dot + i]) != fold(extension[i])) return false;
  }
  return true;
}

// The driver information at level 3; empty when the spooler has none.
std::vector<BYTE> ReadDriverInfo3(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return {};
  return buffer;
}

WString FileNameOf(const WString& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == WString::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDxdFileInfo::CDxdFileInfo(HANDLE printer) {
  try {
    const std::vector<BYTE> info = ReadDriverInfo3(printer);
    if (info.empty()) return;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    if (driver->pName != nullptr) m_driverName = driver->pName;
    for (LPCWSTR file = driver->pDependentFiles; file != nullptr && *file != 0; file += WString(file).size() + 1) {
      m_dependentFiles.emplace_back(file);
    }
    // Later passes reopen and override what earlier ones define.
    for (const auto& pass : kSourcePasses) {
      for (const WString& file : m_dependentFiles) {
        for (LPCWSTR extension : pass) {
          if (extension != nullptr && HasFileExtension(file, extension)) {
            m_files.push_back(file);
            break;
          }
        }
      }
    }
    if (!m_files.empty()) {
      const size_t slash = m_files[0].find_last_of(u'\\');
      if (slash != WString::npos) m_directory = m_files[0].substr(0, slash + 1);
    }
  } catch (const std::exception&) {
    throw std::invalid_argument("CDxdFileInfo");
  }
}

CDxdFileInfo::~CDxdFileInfo() = default;

WString CDxdFileInfo::GetFileName(DWORD i) const { return i < m_files.size() ? m_files[i] : WString(); }

WString CDxdFileInfo::FindDependentFile(const WString& extension) const {
  for (const WString& file : m_dependentFiles) {
    if (HasFileExtension(file, extension)) return file;
  }
  return WString();
}

std::vector<WString> CDxdFileInfo::GetOtherFiles() const {
  std::vector<WString> others;
  for (const WString& file : m_dependentFiles) {
    bool skip = false;
    for (const WString& source : m_files) skip = skip || source == file;
    for (LPCWSTR extension : kWrittenByDriver) skip = skip || HasFileExtension(file, extension);
    if (!skip) others.push_back(file);
  }
  return others;
}

WString CDxdFileInfo::GetCacheFileName() const {
  try {
    for (const WString& file : m_dependentFiles) {
      if (HasFileExtension(file, W(".dxdc")) && file.find(u'\\') != WString::npos) return FileNameOf(file);
    }
    return m_driverName + W(".dxdc");
  } catch (const std::exception&) {
    throw std::invalid_argument("getCacheFileName");
  }
}

WString CDxdFileInfo::GetCachePath(DWORD location) const {
  WString directory;
  if (location == 0) {
    directory = m_directory;
  } else if (location == 1) {
    auto buffer = std::make_unique<WCHAR[]>(kTempPathBuffer);
    const DWORD length = GetTempPathW(kTempPathBuffer, buffer.get());
    if (length != 0 && length < kTempPathBuffer) directory.assign(buffer.get(), length);
  }
  if (directory.empty()) return WString();
  if (directory.back() != u'\\') directory += u'\\';
  return directory + GetCacheFileName();
}

}  // namespace Otpf
