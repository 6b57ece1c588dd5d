// The device-configuration module over the management library: one library
// context per open device, bound to the printer's address at selection and
// refreshed once, so every later value is read from that snapshot.

#include "mgmt/adc/OTZADC.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

namespace {

// Requests of a selection: how long one waits and how often it is sent
// again, unless the driver sets its own.
constexpr uint32_t kDefaultTimeoutMs = 2000;
constexpr uint32_t kDefaultRetries = 1;
// The longest wait the driver can ask for (seconds).
constexpr int32_t kMaxTimeoutSeconds = 60;
constexpr int32_t kMaxRetries = 5;
// The library's address fields hold 64 characters with the terminator.
constexpr size_t kAddressBytes = 64;
// prtInputDimUnit: ten-thousandths of inches, micrometres.
constexpr int32_t kTenThousandthsOfInches = 3;

struct Device {
  NDQHANDLE context = nullptr;
  uint16_t langId = 0;
  uint16_t mode = 0;
  std::string tryAddress;
  std::string community;  // a secret: wiped when it is replaced and at the close
  uint32_t timeoutMs = kDefaultTimeoutMs;
  uint32_t retries = kDefaultRetries;
  std::string address;  // of the selected device; empty before the selection
};

void Wipe(std::string& text) {
  SecureZeroMemory(text.data(), text.capacity());
  text.clear();
}

// The open devices by handle. Process-wide because the handles are: the
// driver keeps one across calls while this module is unloaded and loaded
// again, which the pin makes the same module.
struct DeviceTable {
  std::mutex lock;
  std::map<uintptr_t, std::unique_ptr<Device>> devices;
  uintptr_t next = 1;
};

DeviceTable& Devices() {
  static DeviceTable* table = new DeviceTable;  // lives as long as the pinned module
  return *table;
}

// The device of a handle, used under the table's lock; null for a handle
// that is not open.
Device* Find(DeviceTable& table, void* handle) {
  const auto it = table.devices.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.devices.end() ? nullptr : it->second.get();
}

void PinModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&OTZADC_OpenDevice), &self);
}

// Copies `text` into a field of `bytes`, cut and terminated.
void CopyText(char* field, size_t bytes, const std::string& text) {
  const size_t length = std::min(text.size(), bytes - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// A text attribute within the library's address field.
bool ReadAddressText(const void* value, std::string& text) {
  const char* address = static_cast<const char*>(value);
  const size_t length = strnlen(address, kAddressBytes);
  if (length == kAddressBytes) return false;
  text.assign(address, length);
  return true;
}

// The address a port names: a standard TCP/IP port "IP_<address>" or the
// address itself.
std::string AddressOfPort(const char* port) {
  if (port == nullptr) return {};
  std::string name(port, strnlen(port, kAddressBytes + 3));
  if (name.size() > 3 && (name.compare(0, 3, "IP_") == 0 || name.compare(0, 3, "ip_") == 0)) name.erase(0, 3);
  if (name.empty() || name.size() >= kAddressBytes) return {};
  for (const char c : name) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                         c == ':' || c == '-' || c == '%';
    if (!allowed) return {};
  }
  // An IPv6 address has two colons at least; "LPT1:" names no address.
  const auto colons = std::count(name.begin(), name.end(), ':');
  if (colons == 1) return {};
  return name;
}

void ToMicrometres(NDQInputTrayInfo& tray) {
  if (tray.dimUnit != kTenThousandthsOfInches) return;
  for (int32_t* dimension : {&tray.mediaDimFeedDirDeclared, &tray.mediaDimXFeedDirDeclared,
                             &tray.mediaDimFeedDirChosen, &tray.mediaDimXFeedDirChosen}) {
    if (*dimension > 0) *dimension = static_cast<int32_t>((static_cast<int64_t>(*dimension) * 254 + 50) / 100);
  }
  tray.dimUnit = 4;
}

// Runs `read` on the selected device of the handle.
template <class Read>
int32_t WithSelected(void* handle, Read read) {
  DeviceTable& table = Devices();
  std::lock_guard guard(table.lock);
  Device* device = Find(table, handle);
  if (device == nullptr) return OTZADC_ERROR_ARGUMENT;
  if (device->address.empty()) return OTZADC_ERROR_NOT_SELECTED;
  return read(*device);
}

}  // namespace

extern "C" {

void* OTZADC_OpenDevice(const char*, const char*, void* reserved) {
  if (reserved != nullptr) return nullptr;
  PinModule();
  auto device = std::make_unique<Device>();
  if (NDQInit(&device->context) != NDQ_SUCCESS) return nullptr;
  DeviceTable& table = Devices();
  std::lock_guard guard(table.lock);
  const uintptr_t handle = table.next++;
  table.devices.emplace(handle, std::move(device));
  return reinterpret_cast<void*>(handle);
}

int32_t OTZADC_CloseDevice(void* handle) {
  std::unique_ptr<Device> device;
  {
    DeviceTable& table = Devices();
    std::lock_guard guard(table.lock);
    const auto it = table.devices.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.devices.end()) return OTZADC_ERROR_ARGUMENT;
    device = std::move(it->second);
    table.devices.erase(it);
  }
  NDQUnInit(device->context);
  Wipe(device->community);
  return OTZADC_SUCCESS;
}

int32_t OTZADC_SetAttribute(void* handle, const char* name, const void* value) {
  if (name == nullptr || value == nullptr) return OTZADC_ERROR_ARGUMENT;
  DeviceTable& table = Devices();
  std::lock_guard guard(table.lock);
  Device* device = Find(table, handle);
  if (device == nullptr) return OTZADC_ERROR_ARGUMENT;
  const std::string attribute = name;
  if (attribute == OTZADC_ATTR_LANG_ID) {
    device->langId = *static_cast<const uint16_t*>(value);
  } else if (attribute == OTZADC_ATTR_MODE) {
    device->mode = *static_cast<const uint16_t*>(value);
  } else if (attribute == OTZADC_ATTR_TRY_ADDRESS) {
    if (!ReadAddressText(value, device->tryAddress)) return OTZADC_ERROR_ARGUMENT;
  } else if (attribute == OTZADC_ATTR_TIMEOUT) {
    const int32_t seconds = *static_cast<const int32_t*>(value);
    if (seconds < 1 || seconds > kMaxTimeoutSeconds) return OTZADC_ERROR_ARGUMENT;
    device->timeoutMs = static_cast<uint32_t>(seconds) * 1000;
  } else if (attribute == OTZADC_ATTR_RETRIES) {
    const int32_t retries = *static_cast<const int32_t*>(value);
    if (retries < 0 || retries > kMaxRetries) return OTZADC_ERROR_ARGUMENT;
    device->retries = static_cast<uint32_t>(retries);
  } else if (attribute == OTZADC_ATTR_COMMUNITY) {
    const char* community = static_cast<const char*>(value);
    const size_t length = strnlen(community, kAddressBytes);
    if (length == kAddressBytes) return OTZADC_ERROR_ARGUMENT;
    Wipe(device->community);
    device->community.assign(community, length);
    if (NDQCommandString(device->context, "CmdSetCommunityGetOption", device->community.c_str()) != NDQ_SUCCESS)
      return OTZADC_ERROR_ARGUMENT;
  } else {
    return OTZADC_ERROR_ARGUMENT;
  }
  return OTZADC_SUCCESS;
}

// Binds the library to the address to try, else to the port's, and reads
// the device's options once.
int32_t OTZADC_SelectDevice(void* handle, void*, const char* port, const char*, const char*) {
  DeviceTable& table = Devices();
  std::lock_guard guard(table.lock);
  Device* device = Find(table, handle);
  if (device == nullptr) return OTZADC_ERROR_ARGUMENT;
  device->address.clear();
  const std::string address = !device->tryAddress.empty() ? device->tryAddress : AddressOfPort(port);
  if (address.empty()) return OTZADC_ERROR_ADDRESS;
  const int32_t protocol = address.find(':') != std::string::npos ? NDQ_PROTOCOL_IPV6 : NDQ_PROTOCOL_IPV4;
  if (NDQCommandString(device->context, "CmdSetSnapshot", "1") != NDQ_SUCCESS ||
      NDQInitDevice(device->context, address.c_str(), protocol, device->timeoutMs, device->retries) != NDQ_SUCCESS ||
      NDQRefreshOptions(device->context) != NDQ_SUCCESS)
    return OTZADC_ERROR_DEVICE;
  device->address = address;
  return OTZADC_SUCCESS;
}

int32_t OTZADC_GetValueBoolean(void* handle, const char* key, uint16_t index, int16_t* value) {
  if (key == nullptr || value == nullptr) return OTZADC_ERROR_ARGUMENT;
  return WithSelected(handle, [&](Device& device) {
    int16_t answer = 0;
    if (NDQGetOptionValueBoolean(device.context, key, index, &answer) != NDQ_SUCCESS) return OTZADC_ERROR_NO_VALUE;
    *value = answer;
    return OTZADC_SUCCESS;
  });
}

int32_t OTZADC_GetValueInteger(void* handle, const char* key, uint16_t index, int32_t* value) {
  if (key == nullptr || value == nullptr) return OTZADC_ERROR_ARGUMENT;
  return WithSelected(handle, [&](Device& device) {
    int32_t answer = 0;
    if (NDQGetOptionValueInteger(device.context, key, index, &answer) != NDQ_SUCCESS) return OTZADC_ERROR_NO_VALUE;
    *value = answer;
    return OTZADC_SUCCESS;
  });
}

int32_t OTZADC_GetValueString(void* handle, const char* key, uint16_t index, char* value) {
  if (key == nullptr || value == nullptr) return OTZADC_ERROR_ARGUMENT;
  return WithSelected(handle, [&](Device& device) {
    const std::string name = key;
    if (name == OTZADC_KEY_NETWORK_ADDRESS) {
      CopyText(value, OTZADC_TEXT_BYTES, device.address);
      return OTZADC_SUCCESS;
    }
    if (name == OTZADC_ATTR_COMMUNITY) {
      CopyText(value, OTZADC_TEXT_BYTES, device.community);
      return OTZADC_SUCCESS;
    }
    char answer[OTZADC_TEXT_BYTES] = {};
    if (NDQGetOptionValueString(device.context, key, index, answer) != NDQ_SUCCESS) return OTZADC_ERROR_NO_VALUE;
    answer[OTZADC_TEXT_BYTES - 1] = '\0';
    CopyText(value, OTZADC_TEXT_BYTES, answer);
    return OTZADC_SUCCESS;
  });
}

int32_t OTZADC_GetNumberOfInputTrayInfo(void* handle, int32_t* count) {
  if (count == nullptr) return OTZADC_ERROR_ARGUMENT;
  return WithSelected(handle, [&](Device& device) {
    return NDQGetNumberOfInputTrayInfo(device.context, count) == NDQ_SUCCESS ? OTZADC_SUCCESS : OTZADC_ERROR_DEVICE;
  });
}

int32_t OTZADC_GetInputTrayInfo(void* handle, uint16_t index, NDQInputTrayInfo* info) {
  if (info == nullptr) return OTZADC_ERROR_ARGUMENT;
  return WithSelected(handle, [&](Device& device) {
    NDQInputTrayInfo tray{};
    if (NDQGetInputTrayInfo(device.context, index, &tray) != NDQ_SUCCESS) return OTZADC_ERROR_NO_VALUE;
    ToMicrometres(tray);
    *info = tray;
    return OTZADC_SUCCESS;
  });
}

int32_t OTZADC_GetNumberOfInputTrayInfoEx(void* handle, int32_t* count) {
  if (count == nullptr) return OTZADC_ERROR_ARGUMENT;
  return WithSelected(handle, [&](Device& device) {
    return NDQGetNumberOfInputTrayInfoEx(device.context, count) == NDQ_SUCCESS ? OTZADC_SUCCESS
                                                                                : OTZADC_ERROR_DEVICE;
  });
}

int32_t OTZADC_GetInputTrayInfoEx(void* handle, uint16_t index, NDQInputTrayInfoEx* info) {
  if (info == nullptr) return OTZADC_ERROR_ARGUMENT;
  return WithSelected(handle, [&](Device& device) {
    NDQInputTrayInfoEx tray{};
    if (NDQGetInputTrayInfoEx(device.context, index, &tray) != NDQ_SUCCESS) return OTZADC_ERROR_NO_VALUE;
    ToMicrometres(tray.tray);
    // The library's word here is the maker's tray type, not a size code.
    tray.privateType = 0;
    tray.reserved[0] = 0;
    tray.reserved[1] = 0;
    *info = tray;
    return OTZADC_SUCCESS;
  });
}

}  // extern "C"
