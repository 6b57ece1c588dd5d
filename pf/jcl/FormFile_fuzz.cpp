// A form file is whatever file the user picks: any bytes must locate or be
// refused without a crash, and a located body must lie inside the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pal/base/machine.h"
#include <windows.h>
#include "pf/jcl/FormFile.h"
#include "tests/support/FuzzMachineRoot.h"

namespace {

constexpr const WCHAR* kForm = W("C:\\fuzz\\form.prn");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("formfile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string host = pal::MapPath(kForm);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Otpf::COtFormFile form;
  if (!form.OpenForm(kForm, Otpf::COtFile::modeRead, W(".prn"))) return 0;
  if (form.LocateBody()) {
    if (form.GetFileSize() != size || form.GetBodyStart() >= form.GetSendEnd() || form.GetSendEnd() > size ||
        form.GetBodyEnd() < form.GetBodyStart())
      std::abort();
  }
  form.GetFormName();
  return 0;
}
