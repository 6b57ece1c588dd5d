// A fake of the maker's document-monitor client. It keeps no state beyond
// its open connections and writes what it is asked into files of the machine
// root ($OT_SYSROOT), so that a test can read the calls back:
//   tdmapi-calls.log  one line per call
//   tdmapi-data.bin   the last block given to TdmSetTdmData
//   tdmapi-dataex.bin the last record given to TdmSetTdmDataEx (head, then
//                     its destination entries)
// With OT_FAKE_TDM_INIT_FAILS set, TdmInitializeDocMon answers null;
// OT_FAKE_TDM_JOB_ID and OT_FAKE_TDM_CLIENT_ID give the identifiers to make
// (the text as it stands, also empty), OT_FAKE_TDM_ID_FAILS makes both
// identifier calls fail and OT_FAKE_TDM_SETDATA_FAILS the data calls.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string RootFile(const char* name) {
  const char* root = std::getenv("OT_SYSROOT");
  return std::string(root ? root : ".") + "/" + name;
}

void Record(const std::string& line) {
  if (FILE* log = std::fopen(RootFile("tdmapi-calls.log").c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

void Dump(const char* name, const void* first, size_t firstSize, const void* second, size_t secondSize) {
  if (FILE* out = std::fopen(RootFile(name).c_str(), "wb")) {
    std::fwrite(first, 1, firstSize, out);
    if (second && secondSize) std::fwrite(second, 1, secondSize, out);
    std::fclose(out);
  }
}

uint32_t U32(const void* data, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, static_cast<const char*>(data) + offset, sizeof(value));
  return value;
}

const void* Pointer(const void* data, size_t offset) {
  const void* value = nullptr;
  std::memcpy(&value, static_cast<const char*>(data) + offset, sizeof(value));
  return value;
}

struct Connection {
  int argument;
};

}  // namespace

#define TDM_EXPORT extern "C" __attribute__((visibility("default")))

TDM_EXPORT void* TdmInitializeDocMon(int argument) {
  Record("TdmInitializeDocMon " + std::to_string(argument));
  if (std::getenv("OT_FAKE_TDM_INIT_FAILS")) return nullptr;
  return new Connection{argument};
}

TDM_EXPORT int TdmUnInitializeDocMon(void* client) {
  Record("TdmUnInitializeDocMon");
  delete static_cast<Connection*>(client);
  return 1;
}

// The identifier a test asked for: copied with its terminator when it fits.
static bool GivenId(const char* variable, char* buffer, int size) {
  const char* given = std::getenv(variable);
  if (!given) return false;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", given);
  return true;
}

TDM_EXPORT int TdmCreateJobId(void* client, char* buffer, int size) {
  Record("TdmCreateJobId " + std::to_string(size));
  if (!client || !buffer || size <= 0 || std::getenv("OT_FAKE_TDM_ID_FAILS")) return 0;
  if (GivenId("OT_FAKE_TDM_JOB_ID", buffer, size)) return 1;
  std::snprintf(buffer, static_cast<size_t>(size), "JOB-%04d", 17);
  return 1;
}

TDM_EXPORT int TdmCreateClientId(void* client, char* buffer, int size) {
  Record("TdmCreateClientId " + std::to_string(size));
  if (!client || !buffer || size <= 0 || std::getenv("OT_FAKE_TDM_ID_FAILS")) return 0;
  if (GivenId("OT_FAKE_TDM_CLIENT_ID", buffer, size)) return 1;
  // Fills the whole buffer without a terminator: the caller must cope.
  std::memset(buffer, 'C', static_cast<size_t>(size));
  return 1;
}

TDM_EXPORT int TdmSetTdmData(void* client, const void* block) {
  if (!client || !block || std::getenv("OT_FAKE_TDM_SETDATA_FAILS")) return 0;
  const uint32_t count = U32(block, 0);
  const size_t size = static_cast<size_t>(count) * 660 + 536;
  const bool linked = Pointer(block, 528) == static_cast<const char*>(block) + 536;
  Record("TdmSetTdmData " + std::to_string(count) + (linked ? " linked" : " unlinked"));
  Dump("tdmapi-data.bin", block, size, nullptr, 0);
  return 1;
}

#ifndef TDM_WITHOUT_DATA_EX
TDM_EXPORT int TdmSetTdmDataEx(void* client, const void* record) {
  if (!client || !record || std::getenv("OT_FAKE_TDM_SETDATA_FAILS")) return 0;
  const uint32_t count = U32(record, 4);
  Record("TdmSetTdmDataEx " + std::to_string(count));
  Dump("tdmapi-dataex.bin", record, 608, Pointer(record, 600), static_cast<size_t>(count) * 812);
  return 1;
}
#endif

TDM_EXPORT int TdmExecDocMon(void*) {
  Record("TdmExecDocMon");
  return 0;
}

// Bound by the driver but never called.
TDM_EXPORT int TdmSetGroupStyle(void*, int) { return Record("TdmSetGroupStyle"), 0; }
TDM_EXPORT int TdmSetJobId(void*, const char*) { return Record("TdmSetJobId"), 0; }
TDM_EXPORT int TdmSetDestinationCount(void*, int) { return Record("TdmSetDestinationCount"), 0; }
TDM_EXPORT int TdmSetPortName(void*, const char*) { return Record("TdmSetPortName"), 0; }
TDM_EXPORT int TdmSetFriendlyName(void*, const char*) { return Record("TdmSetFriendlyName"), 0; }
TDM_EXPORT int TdmSetParamStyle(void*, int) { return Record("TdmSetParamStyle"), 0; }
TDM_EXPORT int TdmExecDocMonPreferences(void*) { return Record("TdmExecDocMonPreferences"), 0; }
TDM_EXPORT int TdmSetJobDestinations(void*, const void*) { return Record("TdmSetJobDestinations"), 0; }
TDM_EXPORT int TdmExecDocMonWithStatus(void*, int*) { return Record("TdmExecDocMonWithStatus"), 0; }
TDM_EXPORT int TdmExecDocMonPreferencesWithStatus(void*, int*) {
  return Record("TdmExecDocMonPreferencesWithStatus"), 0;
}
