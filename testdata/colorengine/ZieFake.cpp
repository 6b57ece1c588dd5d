// A fake of the maker's colour engine: the interface module (ZIE_* entry
// points) and, built from the same file with OTZIE_ENGINE, the engine it
// loads by the Windows path it is given. The interface maps that path into
// the machine root (OT_SYSROOT) as the stand-in maps module paths, loads the
// engine and converts through its transform: every byte inverted, so a
// converted image is plainly not the one handed in. Tests read the calls
// through ZieFake_TestCalls and steer failures through ZieFake_TestSet.

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#ifdef OTZIE_ENGINE

extern "C" void ZieEngineTransform(const uint8_t* source, uint8_t* output, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) output[i] = static_cast<uint8_t>(255 - source[i]);
}

#else

namespace {

using Transform = void (*)(const uint8_t*, uint8_t*, size_t);

struct FakeEngine {
  std::mutex lock;
  std::string calls;
  std::string enginePath;  // the Windows path ZIE_LoadZIE32 was given
  int failLoad = 0;
  int failBegin = 0;
  int failParam = 0;  // fails the n-th parameter call of a batch (1-based)
  int endAnswer = 0;
  int failConvert = 0;
  int images = 0;
  void* library = nullptr;
  Transform transform = nullptr;
};

FakeEngine& Engine() {
  static FakeEngine engine;
  return engine;
}

constexpr uint64_t kHandle = 0x5A1E00001234ull;

// A Windows path as the stand-in maps it: the drive letter's folder in the
// machine root, each component matched without regard to case, "x.dll"
// naming "libx.so".
std::string HostPath(const std::string& windows) {
  const char* root = std::getenv("OT_SYSROOT");
  if (!root || windows.size() < 3 || windows[1] != ':') return {};
  std::string host = std::string(root) + "/" + static_cast<char>(std::tolower(windows[0]));
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 3; i <= windows.size(); ++i) {
    if (i == windows.size() || windows[i] == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += windows[i];
    }
  }
  for (size_t p = 0; p < parts.size(); ++p) {
    std::string want = parts[p];
    if (p + 1 == parts.size() && want.size() > 4 && strcasecmp(want.c_str() + want.size() - 4, ".dll") == 0)
      want = "lib" + want.substr(0, want.size() - 4) + ".so";
    DIR* dir = opendir(host.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = readdir(dir))
      if (strcasecmp(entry->d_name, want.c_str()) == 0) found = entry->d_name;
    closedir(dir);
    if (found.empty()) return {};
    host += "/" + found;
  }
  return host;
}

std::string Narrow(const char16_t* wide) {
  std::string out;
  for (; wide && *wide; ++wide) out += *wide < 128 ? static_cast<char>(*wide) : '?';
  return out;
}

}  // namespace

extern "C" {

// key: "failLoad", "failBegin", "failParam", "endAnswer", "failConvert";
// "reset" forgets the calls and the failures (not the engine path).
void ZieFake_TestSet(const char* key, long long value) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  const std::string name = key;
  if (name == "failLoad") e.failLoad = static_cast<int>(value);
  else if (name == "failBegin") e.failBegin = static_cast<int>(value);
  else if (name == "failParam") e.failParam = static_cast<int>(value);
  else if (name == "endAnswer") e.endAnswer = static_cast<int>(value);
  else if (name == "failConvert") e.failConvert = static_cast<int>(value);
  else if (name == "reset") {
    e.calls.clear();
    e.failLoad = e.failBegin = e.failParam = e.endAnswer = e.failConvert = 0;
  }
}

// The calls seen, one word each ("load begin:1 param:4x2 end convert:4x2
// delete free"), and the engine path last given, copied into `out`.
int ZieFake_TestCalls(char* out, int size, int path) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  const std::string& text = path ? e.enginePath : e.calls;
  const int n = static_cast<int>(text.size());
  if (out && size > 0) {
    const int copy = n < size - 1 ? n : size - 1;
    std::memcpy(out, text.data(), static_cast<size_t>(copy));
    out[copy] = 0;
  }
  return n;
}

uint64_t ZIE_LoadZIE32(const char16_t* enginePath) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  e.calls += "load ";
  e.enginePath = Narrow(enginePath);
  if (e.failLoad) return 0;
  const std::string host = HostPath(e.enginePath);
  if (host.empty()) return 0;
  if (!e.library) e.library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!e.library) return 0;
  e.transform = reinterpret_cast<Transform>(dlsym(e.library, "ZieEngineTransform"));
  return e.transform ? kHandle : 0;
}

uint16_t ZIE_FreeZIE32(uint64_t handle) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  e.calls += "free ";
  if (handle != kHandle) return 1;
  if (e.library) dlclose(e.library);
  e.library = nullptr;
  e.transform = nullptr;
  return 0;
}

uint16_t ZIE_CreateParam_Begin32(uint64_t handle, uint8_t use) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  e.calls += "begin:" + std::to_string(use) + " ";
  e.images = 0;
  return handle == kHandle && !e.failBegin ? 0 : 1;
}

#ifndef OTZIE_WITHOUT_CREATE_PARAM
uint16_t ZIE_CreateParam32(uint64_t handle, const uint8_t* pixels, uint16_t width, uint16_t height) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  e.calls += "param:" + std::to_string(width) + "x" + std::to_string(height) + " ";
  ++e.images;
  return handle == kHandle && pixels && e.failParam != e.images ? 0 : 1;
}
#endif

uint16_t ZIE_CreateParam_End32(uint64_t handle) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  e.calls += "end ";
  return handle == kHandle ? static_cast<uint16_t>(e.endAnswer) : 2;
}

uint16_t ZIE_DeleteParam32(uint64_t handle) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  e.calls += "delete ";
  return handle == kHandle ? 0 : 1;
}

uint16_t ZIE_ColorConvert32(uint64_t handle, const uint8_t* source, uint8_t* output, uint16_t width,
                            uint16_t height) {
  FakeEngine& e = Engine();
  std::lock_guard guard(e.lock);
  e.calls += "convert:" + std::to_string(width) + "x" + std::to_string(height) + " ";
  if (handle != kHandle || !e.transform || e.failConvert) return 1;
  e.transform(source, output, size_t{width} * height * 3);
  return 0;
}

}  // extern "C"

#endif
