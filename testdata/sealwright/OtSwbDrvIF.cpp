// A fake of the maker's security-marking module. Each handle is a session
// that keeps the settings blocks it was given; every call is written as one
// line to "otswb-calls.log" in the machine root ($OT_SYSROOT), and the
// module's loads (attach minus detach) are kept as a number in
// "otswb-loads" there. Switches (environment variables):
//   OT_FAKE_SWB_CREATE_FAILS      OTSWB_CreateHandle answers null
//   OT_FAKE_SWB_IDS               the item ids asked for, comma-separated
//                                 ("0x9005,0x0008"); default 0x0001, 0x0101,
//                                 0x9005
//   OT_FAKE_SWB_COUNT             OTSWB_GetNumOfIDs answers this number
//                                 instead of the count of the ids
//   OT_FAKE_SWB_IDLIST_FAILS      OTSWB_GetIDList answers 0
//   OT_FAKE_SWB_SET_DRIVER_FAILS  OTSWB_SetDriverSettings answers 0
//   OT_FAKE_SWB_SET_BLOCKS_FAILS  OTSWB_SetSWBSettings answers 0
//   OT_FAKE_SWB_SETTINGS_SIZE     OTSWB_GetSizeOfSettings answers this
//   OT_FAKE_SWB_UI_FAILS          OTSWB_DisplayUI answers -1
//   OT_FAKE_SWB_UI_ANSWER         OTSWB_DisplayUI answers this (2: cancel)
//   OT_FAKE_SWB_UI_FILL           the byte the dialog fills the block with
//   OT_FAKE_SWB_UI_ENABLED        the dialog's enabled flag (default 1)
//   OT_FAKE_SWB_CONFLICT          OTSWB_CheckConflict answers this number
//   OT_FAKE_SWB_OUTPUTS_FAILS     OTSWB_GetNumOfOutputs answers -1
//   OT_FAKE_SWB_OUTPUTS           OTSWB_GetNumOfOutputs answers this number
//   OT_FAKE_SWB_JOBINFO_FAILS     OTSWB_SetJobInfo answers 0
//   OT_FAKE_SWB_ADDSW_FAILS       OTSWB_AddSW answers 0 for output n (1
//                                 based) and later ones, writing nothing
// OTSWB_AddSW writes output n as the line "OTSWB-OUTPUT n" followed by the
// job file's bytes. Built a second time without OTSWB_SetJobInfo and
// OTSWB_AddSW (OT_FAKE_SWB_NO_MARKING), as a module of another kind.
// Its settings block is 16 bytes; the dialog fills it with 'S' and turns
// marking on; the number of outputs is 1 plus the count of given blocks.
// Records are logged as "id=value" in decimal.

#include <dirent.h>
#include <strings.h>

#include <cctype>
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

constexpr int kSettingsSize = 16;

struct Session {
  std::string printer;
  int blocks = 0;
  size_t records = 0;  // as many as the module asked for
};

std::string RootFile(const char* name) {
  const char* root = std::getenv("OT_SYSROOT");
  return std::string(root ? root : ".") + "/" + name;
}

void Record(const std::string& line) {
  if (FILE* log = std::fopen(RootFile("otswb-calls.log").c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

void CountLoad(int change) {
  const std::string path = RootFile("otswb-loads");
  int loads = 0;
  if (FILE* in = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(in, "%d", &loads) != 1) loads = 0;
    std::fclose(in);
  }
  if (FILE* out = std::fopen(path.c_str(), "w")) {
    std::fprintf(out, "%d\n", loads + change);
    std::fclose(out);
  }
}

const char* Switch(const char* name) { return std::getenv(name); }

#ifndef OT_FAKE_SWB_NO_MARKING
// A Windows path ("C:\\dir\\file") of the machine root as a host path: the
// drive becomes its lower-case folder, each component is matched without
// regard to case as the platform stand-in does; a new last component keeps
// its spelling.
std::string HostPath(const char* windowsPath) {
  const char* root = std::getenv("OT_SYSROOT");
  if (!root || !windowsPath || !std::isalpha(static_cast<unsigned char>(windowsPath[0])) || windowsPath[1] != ':')
    return {};
  std::string host = std::string(root) + "/" + static_cast<char>(std::tolower(windowsPath[0]));
  std::string rest = windowsPath + 2;
  size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && rest[at] == '\\') ++at;
    const size_t end = rest.find('\\', at);
    const std::string part = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? rest.size() : end;
    if (part.empty()) continue;
    if (part == "." || part == "..") return {};
    std::string found = part;
    if (DIR* dir = opendir(host.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
          found = entry->d_name;
          break;
        }
      }
      closedir(dir);
    }
    host += "/" + found;
  }
  return host;
}
#endif

int NumberSwitch(const char* name, int fallback) {
  const char* value = Switch(name);
  return value ? std::atoi(value) : fallback;
}

std::vector<uint16_t> AskedIds() {
  const char* list = Switch("OT_FAKE_SWB_IDS");
  if (!list) return {0x0001, 0x0101, 0x9005};
  std::vector<uint16_t> ids;
  for (const char* at = list; *at;) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(at, &end, 0);
    if (end == at) break;
    ids.push_back(static_cast<uint16_t>(id));
    at = *end == ',' ? end + 1 : end;
  }
  return ids;
}

std::string Records(const Setting* ids, size_t count) {
  std::string line;
  for (size_t i = 0; ids && i < count; ++i)
    line += " " + std::to_string(ids[i].id) + "=" + std::to_string(ids[i].value);
  return line;
}

size_t RecordsOf(void* handle) {
  auto* session = static_cast<Session*>(handle);
  return session ? session->records : 0;
}

}  // namespace

#define SWB_EXPORT extern "C" __attribute__((visibility("default")))

// The loader's attach (1) and detach (0) notices.
SWB_EXPORT int DllMain(void*, uint32_t reason, void*) {
  if (reason == 1) CountLoad(1);
  if (reason == 0) CountLoad(-1);
  return 1;
}

SWB_EXPORT void* OTSWB_CreateHandle(const char* printer, const char* driver, const char* pdl, uint32_t number) {
  Record(std::string("CreateHandle ") + (printer ? printer : "") + "|" + (driver ? driver : "") + "|" +
         (pdl ? pdl : "") + "|" + std::to_string(number));
  if (Switch("OT_FAKE_SWB_CREATE_FAILS")) return nullptr;
  return new Session{printer ? printer : "", 0, AskedIds().size()};
}

SWB_EXPORT int OTSWB_ReleaseHandle(void* handle) {
  Record("ReleaseHandle");
  delete static_cast<Session*>(handle);
  return 1;
}

SWB_EXPORT int OTSWB_DisplayUI(void* handle, void* parent, unsigned char* buffer, uint32_t size, int* enabled) {
  Record(std::string("DisplayUI ") + (parent ? "window" : "none") + " " + std::to_string(size));
  if (!handle || Switch("OT_FAKE_SWB_UI_FAILS")) return -1;
  // The dialog writes its block and flag whatever the user answers.
  if (buffer) std::memset(buffer, NumberSwitch("OT_FAKE_SWB_UI_FILL", 'S'), size);
  if (enabled) *enabled = NumberSwitch("OT_FAKE_SWB_UI_ENABLED", 1);
  return NumberSwitch("OT_FAKE_SWB_UI_ANSWER", 1);
}

SWB_EXPORT int OTSWB_GetSizeOfSettings(void*) {
  Record("GetSizeOfSettings");
  return NumberSwitch("OT_FAKE_SWB_SETTINGS_SIZE", kSettingsSize);
}

SWB_EXPORT int OTSWB_SetSWBSettings(void* handle, const unsigned char* first, uint32_t firstSize,
                                    const unsigned char* second, int secondSize) {
  Record("SetSWBSettings " + std::to_string(first ? static_cast<long>(firstSize) : -1L) + " " +
         std::to_string(second ? secondSize : -1));
  auto* session = static_cast<Session*>(handle);
  if (!session || Switch("OT_FAKE_SWB_SET_BLOCKS_FAILS")) return 0;
  session->blocks = (first ? 1 : 0) + (second ? 1 : 0);
  return 1;
}

SWB_EXPORT int OTSWB_CheckConflict(void* handle, Setting* ids, const unsigned char*, uint32_t size, void* window) {
  Record("CheckConflict " + std::to_string(size) + (window ? " window" : " none") + Records(ids, RecordsOf(handle)));
  return NumberSwitch("OT_FAKE_SWB_CONFLICT", 1);
}

SWB_EXPORT int OTSWB_GetNumOfIDs(void* handle) {
  Record("GetNumOfIDs");
  const int count = NumberSwitch("OT_FAKE_SWB_COUNT", static_cast<int>(AskedIds().size()));
  if (auto* session = static_cast<Session*>(handle)) session->records = count > 0 ? static_cast<size_t>(count) : 0;
  return count;
}

SWB_EXPORT int OTSWB_GetIDList(void* handle, Setting* ids) {
  Record("GetIDList");
  if (!ids || Switch("OT_FAKE_SWB_IDLIST_FAILS")) return 0;
  const std::vector<uint16_t> asked = AskedIds();
  const size_t records = RecordsOf(handle);
  for (size_t i = 0; i < records; ++i) {
    if (ids[i].size != sizeof(Setting)) return 0;
    ids[i].id = i < asked.size() ? asked[i] : 0;
  }
  return 1;
}

SWB_EXPORT int OTSWB_SetDriverSettings(void* handle, Setting* ids) {
  Record("SetDriverSettings" + Records(ids, RecordsOf(handle)));
  if (Switch("OT_FAKE_SWB_SET_DRIVER_FAILS")) return 0;
  return ids ? 1 : 0;
}

SWB_EXPORT int OTSWB_GetNumOfOutputs(void* handle) {
  Record("GetNumOfOutputs");
  auto* session = static_cast<Session*>(handle);
  if (!session || Switch("OT_FAKE_SWB_OUTPUTS_FAILS")) return -1;
  return NumberSwitch("OT_FAKE_SWB_OUTPUTS", 1 + session->blocks);
}

#ifndef OT_FAKE_SWB_NO_MARKING
// The driver's job-information record (808 bytes): size, time, then the
// host address, user, host and document texts.
SWB_EXPORT int OTSWB_SetJobInfo(void* handle, const unsigned char* record) {
  if (!record) {
    Record("SetJobInfo none");
    return 0;
  }
  uint32_t size = 0;
  std::memcpy(&size, record, 4);
  const auto text = [&](size_t at, size_t n) { return std::string(reinterpret_cast<const char*>(record + at), strnlen(reinterpret_cast<const char*>(record + at), n)); };
  Record("SetJobInfo " + std::to_string(size) + " " + text(32, 256) + "|" + text(288, 260) + "|" + text(548, 260) +
         "|" + std::to_string(text(32, 256).size()));
  if (!handle || Switch("OT_FAKE_SWB_JOBINFO_FAILS")) return 0;
  return 1;
}

SWB_EXPORT int OTSWB_AddSW(void* handle, const char* jobFile, const char* outputFile, const char* facts, int number) {
  Record("AddSW " + std::to_string(number) + " " + (facts ? facts : "none"));
  const int failAt = NumberSwitch("OT_FAKE_SWB_ADDSW_FAILS", 0);
  if (!handle || !jobFile || !outputFile || (failAt > 0 && number >= failAt)) return 0;
  FILE* in = std::fopen(HostPath(jobFile).c_str(), "rb");
  if (!in) return 0;
  FILE* out = std::fopen(HostPath(outputFile).c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return 0;
  }
  std::fprintf(out, "OTSWB-OUTPUT %d\n", number);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
  std::fclose(in);
  std::fclose(out);
  return 1;
}
#endif
