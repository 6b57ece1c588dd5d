#include "tools/otprint/DeviceData.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include <winspool.h>

#include "pal/base/pathmap.h"
#include "pal/base/stagedfile.h"
#include "pal/base/utf.h"
#include "pal/winspool/spoolerinstall.h"
#include "render/ddd/DddCheck.h"
#include "pal/base/machine.h"

namespace otprint {

namespace {

bool IsDeviceDataName(WStringView name) {
  if (name.size() < 4) return false;
  const WStringView tail = name.substr(name.size() - 4);
  return tail.size() == 4 && tail[0] == u'.' && (tail[1] | 0x20) == u'd' && (tail[2] | 0x20) == u'd' &&
         (tail[3] | 0x20) == u'd';
}

std::string DamageText(const std::string& shownPath, LPCWSTR windowsPath) {
  std::string damage;
  if (Otrender::DddCheckDeviceData(windowsPath, damage)) return {};
  return "the device data " + shownPath + " " + damage;
}

}  // namespace

std::string PackageDeviceDataDamage(const Package& package, const PackageDriver& driver) {
  // The package's folder lies outside the machine root: the pair is read
  // from a copy in the root's temporary folder, as the driver would read it.
  const std::string temporary = pal::MapPath(W("C:\\Windows\\Temp"));
  if (temporary.empty()) return {};
  const std::string checkName = "otprint-check-" + std::to_string(::getpid());
  const std::filesystem::path folder = std::filesystem::path(temporary) / checkName;
  std::string damage;
  for (const WString& name : driver.dependentFiles) {
    if (!IsDeviceDataName(name)) continue;
    const std::string host = pal::DriverFileHostPath(package.folder, name);
    if (host.empty()) continue;  // a missing file is said by the install itself
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ec.clear();
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path overlay = std::filesystem::path(host).replace_extension(".cdd");
    // Copies made new in a folder made new: nothing at their names is followed.
    const auto copyIn = [](const std::filesystem::path& from, const std::filesystem::path& to) {
      pal::StagedFile file(to.string(), 0600);
      return file.CopyFrom(from.string()) && file.Commit();
    };
    if (ec || !copyIn(host, folder / "model.ddd") ||
        (std::filesystem::exists(overlay) && !copyIn(overlay, folder / "model.cdd")))
      continue;  // nothing to say about what cannot be copied here: the install says it
    const WString copy = W("C:\\Windows\\Temp\\") + pal::utf::ToUtf16(std::string_view(checkName)) + W("\\model.ddd");
    damage = DamageText(host, copy.c_str());
    // The overlay is named by its own name, not the copy's.
    const std::string copied = "model.cdd";
    if (const size_t at = damage.find(copied); at != std::string::npos)
      damage.replace(at, copied.size(), overlay.filename().string());
    if (!damage.empty()) break;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return damage;
}

std::string PrinterDeviceDataDamage(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  for (const WCHAR* file = info->pDependentFiles; file != nullptr && *file != 0;
       file += std::char_traits<WCHAR>::length(file) + 1) {
    if (!IsDeviceDataName(file)) continue;
    const pal::detail::HostPath host = pal::detail::ResolveHostPath(WStringView(file));
    const std::string shown = host.error == 0 ? host.host : pal::utf::ToUtf8(file);
    const std::string damage = DamageText(shown, file);
    if (!damage.empty()) return damage;
  }
  return {};
}

}  // namespace otprint
