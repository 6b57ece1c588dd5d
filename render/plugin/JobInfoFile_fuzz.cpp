// The job-information file lies in a folder its user can write: whatever
// it holds, reading it applies what it can, answers its length or -1, and
// deletes it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pf/common/LocaleHelpers.h"
#include "render/plugin/DocumentInfo.h"
#include "render/plugin/PrivateEscapes.h"
#include "tests/support/FuzzMachineRoot.h"

namespace {
WString g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("JobInfoFile");
  WString folder;
  if (!Otpf::HasUserEnvironment(folder)) std::abort();
  CreateDirectoryW(folder.c_str(), nullptr);
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  g_path = folder + WString(166, u'0') + W(".fif");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const HANDLE file =
      CreateFileW(g_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (size != 0 && !WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr)) std::abort();
  CloseHandle(file);
  Otrender::DocumentInfoUni info;
  Otrender::CEscapeStreamData reader;
  const LONG rc = reader.ReadJobInfoFile(nullptr, &info, g_path, nullptr);
  if (rc != -1 && rc != static_cast<LONG>(size)) std::abort();
  if (GetFileAttributesW(g_path.c_str()) != INVALID_FILE_ATTRIBUTES) std::abort();
  return 0;
}
