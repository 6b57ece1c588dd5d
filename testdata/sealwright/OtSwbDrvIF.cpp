// A fake of the maker's security-marking module. Each handle is a session
// that keeps the settings blocks it was given; every call is written as one
// line to "otswb-calls.log" in the machine root ($OT_SYSROOT). Switches
// (environment variables):
//   OT_FAKE_SWB_CREATE_FAILS  OTSWB_CreateHandle answers null
//   OT_FAKE_SWB_UI_FAILS      OTSWB_DisplayUI answers -1
//   OT_FAKE_SWB_CONFLICT      OTSWB_CheckConflict answers this number
// The module asks for three driver settings, items 0x0001, 0x0101, 0x9005;
// its settings block is 16 bytes; the dialog fills it with 'S' and turns
// marking on; the number of outputs is 1 plus the count of given blocks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Setting {
  uint32_t size;
  int32_t value;
  uint16_t id;
  uint16_t reserved;
};
static_assert(sizeof(Setting) == 12);

constexpr uint16_t kIds[] = {0x0001, 0x0101, 0x9005};
constexpr int kSettingsSize = 16;

struct Session {
  std::string printer;
  int blocks = 0;
};

void Record(const std::string& line) {
  const char* root = std::getenv("OT_SYSROOT");
  std::string path = std::string(root ? root : ".") + "/otswb-calls.log";
  if (FILE* log = std::fopen(path.c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

}  // namespace

#define SWB_EXPORT extern "C" __attribute__((visibility("default")))

SWB_EXPORT void* OTSWB_CreateHandle(const char* printer, const char* driver, const char* pdl, uint32_t number) {
  Record(std::string("CreateHandle ") + (printer ? printer : "") + "|" + (driver ? driver : "") + "|" +
         (pdl ? pdl : "") + "|" + std::to_string(number));
  if (std::getenv("OT_FAKE_SWB_CREATE_FAILS")) return nullptr;
  return new Session{printer ? printer : "", 0};
}

SWB_EXPORT int OTSWB_ReleaseHandle(void* handle) {
  Record("ReleaseHandle");
  delete static_cast<Session*>(handle);
  return 1;
}

SWB_EXPORT int OTSWB_DisplayUI(void* handle, void* parent, unsigned char* buffer, uint32_t size, int* enabled) {
  Record(std::string("DisplayUI ") + (parent ? "window" : "none") + " " + std::to_string(size));
  if (!handle || std::getenv("OT_FAKE_SWB_UI_FAILS")) return -1;
  if (buffer) std::memset(buffer, 'S', size);
  if (enabled) *enabled = 1;
  return 1;
}

SWB_EXPORT int OTSWB_GetSizeOfSettings(void*) {
  Record("GetSizeOfSettings");
  return kSettingsSize;
}

SWB_EXPORT int OTSWB_SetSWBSettings(void* handle, const unsigned char* first, uint32_t firstSize,
                                    const unsigned char* second, int secondSize) {
  Record("SetSWBSettings " + std::to_string(firstSize) + " " + std::to_string(second ? secondSize : -1));
  auto* session = static_cast<Session*>(handle);
  if (!session || !first) return 0;
  session->blocks = second ? 2 : 1;
  return 1;
}

SWB_EXPORT int OTSWB_CheckConflict(void*, Setting* ids, const unsigned char*, uint32_t size, void* window) {
  int32_t sum = 0;
  if (ids)
    for (size_t i = 0; i < std::size(kIds); ++i) sum += ids[i].value;
  Record("CheckConflict " + std::to_string(size) + " " + std::to_string(sum) + (window ? " window" : " none"));
  const char* answer = std::getenv("OT_FAKE_SWB_CONFLICT");
  return answer ? std::atoi(answer) : 1;
}

SWB_EXPORT int OTSWB_GetNumOfIDs(void*) {
  Record("GetNumOfIDs");
  return static_cast<int>(std::size(kIds));
}

SWB_EXPORT int OTSWB_GetIDList(void*, Setting* ids) {
  Record("GetIDList");
  if (!ids) return 0;
  for (size_t i = 0; i < std::size(kIds); ++i) {
    if (ids[i].size != sizeof(Setting)) return 0;
    ids[i].id = kIds[i];
  }
  return 1;
}

SWB_EXPORT int OTSWB_SetDriverSettings(void*, Setting* ids) {
  std::string line = "SetDriverSettings";
  for (size_t i = 0; ids && i < std::size(kIds); ++i)
    line += " " + std::to_string(ids[i].id) + "=" + std::to_string(ids[i].value);
  Record(line);
  return ids ? 1 : 0;
}

SWB_EXPORT int OTSWB_GetNumOfOutputs(void* handle) {
  Record("GetNumOfOutputs");
  auto* session = static_cast<Session*>(handle);
  return session ? 1 + session->blocks : -1;
}
