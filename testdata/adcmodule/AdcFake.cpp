// The fake device-configuration module: handles with the community each
// was given; the selection answers N for the community "failN".

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <windows.h>

namespace {

// The lock guards both the map and the counter; the entry points that use them take it first.
struct Handles {
  std::mutex lock;
  std::map<uintptr_t, std::string> communities;
  // Starts at 1 so that the first handle is not null. Numbers are not given out again, so a closed
  // handle stays unknown.
  uintptr_t next = 1;
};

Handles& Open() {
  static Handles* handles = new Handles;  // lives as long as the pinned module
  return *handles;
}

constexpr int32_t kUnknown = 2;
constexpr int32_t kNoValue = 5;

}  // namespace

extern "C" {

void* OTZADC_OpenDevice(const char*, const char*, void*) {
  HMODULE self = nullptr;
  // Pins the module for the life of the process, so the handles outlast a FreeLibrary. With
  // FROM_ADDRESS the second argument is an address inside the module, not a name.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&OTZADC_OpenDevice), &self);
  Handles& handles = Open();
  std::lock_guard guard(handles.lock);
  const uintptr_t handle = handles.next++;
  // Enters an empty community, for which the selection answers 0.
  handles.communities[handle];
  return reinterpret_cast<void*>(handle);
}

int32_t OTZADC_CloseDevice(void* handle) {
  Handles& handles = Open();
  std::lock_guard guard(handles.lock);
  // Closing a handle a second time finds nothing to erase and answers kUnknown.
  return handles.communities.erase(reinterpret_cast<uintptr_t>(handle)) == 1 ? 0 : kUnknown;
}

int32_t OTZADC_SetAttribute(void* handle, const char* name, const void* value) {
  Handles& handles = Open();
  std::lock_guard guard(handles.lock);
  const auto it = handles.communities.find(reinterpret_cast<uintptr_t>(handle));
  if (it == handles.communities.end() || name == nullptr || value == nullptr) return kUnknown;
  // Other attributes are accepted and dropped; their values are not read.
  if (std::strcmp(name, "_OTZADC_CommunityName") == 0) it->second = static_cast<const char*>(value);
  return 0;
}

int32_t OTZADC_SelectDevice(void* handle, void*, const char*, const char*, const char*) {
  Handles& handles = Open();
  std::lock_guard guard(handles.lock);
  const auto it = handles.communities.find(reinterpret_cast<uintptr_t>(handle));
  if (it == handles.communities.end()) return kUnknown;
  const std::string& community = it->second;
  // "fail3" answers 3. "fail0", "fail9" and "fail12" do not match and answer 0.
  if (community.size() == 5 && community.compare(0, 4, "fail") == 0 && community[4] >= '1' && community[4] <= '8')
    return community[4] - '0';
  return 0;
}

// The queries answer kNoValue for any handle, even an unknown one, and leave the caller's output
// unwritten.
int32_t OTZADC_GetValueBoolean(void*, const char*, uint16_t, int16_t*) { return kNoValue; }
int32_t OTZADC_GetValueInteger(void*, const char*, uint16_t, int32_t*) { return kNoValue; }
int32_t OTZADC_GetValueString(void*, const char*, uint16_t, char*) { return kNoValue; }
int32_t OTZADC_GetNumberOfInputTrayInfo(void*, int32_t*) { return kNoValue; }
int32_t OTZADC_GetInputTrayInfo(void*, uint16_t, void*) { return kNoValue; }
int32_t OTZADC_GetNumberOfInputTrayInfoEx(void*, int32_t*) { return kNoValue; }
int32_t OTZADC_GetInputTrayInfoEx(void*, uint16_t, void*) { return kNoValue; }

}  // extern "C"
