// A fake outside compression module. Its "compression" is a byte-wise
// run-length code (count, value); tests steer it through otcmp_TestSet and
// read the calls it saw through otcmp_TestCalls.

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One instance serves the whole process. Each entry point holds the lock for its entire body, so a
// call's log line and its effect on the state stay together.
struct FakeState {
  std::mutex lock;
  int failLoad = 0;      // otcmp_LoadCompress answers null
  // A non-zero value fails just that one call. The call is still logged, since logging comes
  // before the check.
  int failCall = 0;      // 1 InitBitmap, 2 CompressBitmap, 3 GetBitmap, 4 FinishBitmap fail
  // Negative means the real size is reported; 0 counts as forced and empties the codes.
  int64_t forcedSize = -1;  // the compressed size reported, whatever the data
  std::string calls;
  // Set by InitBitmap even when it fails; CompressBitmap multiplies it by its own height to get
  // the input length.
  int rowBytes = 0;
  std::vector<uint8_t> codes;
  int handles = 0;
};

FakeState& State() {
  static FakeState state;
  return state;
}

// Its address is the handle of every successful load, so handles compare equal and only the count
// records how many are open.
int g_handleTag = 0;

}  // namespace

extern "C" {

// key: "failLoad", "failCall", "forcedSize", "reset".
void otcmp_TestSet(const char* key, long long value) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  const std::string name = key;
  if (name == "failLoad") s.failLoad = static_cast<int>(value);
  if (name == "failCall") s.failCall = static_cast<int>(value);
  if (name == "forcedSize") s.forcedSize = value;
  // The open-handle count survives a reset, as do the row size and the last codes.
  if (name == "reset") {
    s.failLoad = s.failCall = 0;
    s.forcedSize = -1;
    s.calls.clear();
  }
}

// The calls so far, one line each; the count of open handles last.
int otcmp_TestCalls(char* out, int size) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  const std::string text = s.calls + "handles " + std::to_string(s.handles) + "\n";
  // The result includes the terminator and is the full length even when the copy below is cut
  // short, so a caller can ask for the size first.
  if (out == nullptr || size <= 0) return static_cast<int>(text.size()) + 1;
  std::strncpy(out, text.c_str(), static_cast<size_t>(size) - 1);
  out[size - 1] = 0;
  return static_cast<int>(text.size()) + 1;
}

void* otcmp_LoadCompress() {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "LoadCompress\n";
  if (s.failLoad) return nullptr;
  ++s.handles;
  return &g_handleTag;
}

int otcmp_InitBitmap(void* handle, int mode, uint16_t width, uint16_t height, int rowBytes) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "InitBitmap " + std::to_string(mode) + " " + std::to_string(width) + " " + std::to_string(height) +
             " " + std::to_string(rowBytes) + "\n";
  s.rowBytes = rowBytes;
  return handle == &g_handleTag && s.failCall != 1 ? 0 : 1;
}

int otcmp_CompressBitmap(void* handle, const uint8_t* rows, uint16_t height, uint32_t* compressedBytes) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "CompressBitmap " + std::to_string(height) + "\n";
  if (handle != &g_handleTag || s.failCall == 2 || compressedBytes == nullptr) return 1;
  s.codes.clear();
  const size_t n = static_cast<size_t>(s.rowBytes) * height;
  // Bytes 7 7 7 9 become 3 7 1 9. The count must fit one byte, so 300 equal bytes split into runs
  // of 255 and 45.
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 255 && rows[i + run] == rows[i]) ++run;
    s.codes.push_back(static_cast<uint8_t>(run));
    s.codes.push_back(rows[i]);
    i += run;
  }
  // Changes the stored codes themselves, so GetBitmap copies exactly the size reported here. With
  // 3 7 1 9, a forced 2 leaves 3 7 and a forced 6 appends two filler bytes.
  if (s.forcedSize >= 0) s.codes.resize(static_cast<size_t>(s.forcedSize), 0xA5);
  *compressedBytes = static_cast<uint32_t>(s.codes.size());
  return 0;
}

#ifndef OTCMP_WITHOUT_GET_BITMAP
int otcmp_GetBitmap(void* handle, uint8_t* destination) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "GetBitmap\n";
  if (handle != &g_handleTag || s.failCall == 3) return 1;
  // No length is passed: the destination must hold the size CompressBitmap last reported.
  std::memcpy(destination, s.codes.data(), s.codes.size());
  return 0;
}
#endif

int otcmp_FinishBitmap(void* handle) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "FinishBitmap\n";
  return handle == &g_handleTag && s.failCall != 4 ? 0 : 1;
}

int otcmp_FreeCompress(void* handle) {
  FakeState& s = State();
  std::lock_guard guard(s.lock);
  s.calls += "FreeCompress\n";
  if (handle != &g_handleTag) return 1;
  --s.handles;
  return 0;
}

}  // extern "C"
