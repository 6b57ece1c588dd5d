// Device-data files come with the driver package from outside the program:
// any pair of ".ddd" and ".cdd" bytes must open or be refused, and every
// item, record and text of an opened pair must read or fail with a result
// code, never reading outside the copies. The input is the ".ddd" bytes,
// a 4-byte split length, then the ".cdd" bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "pal/base/machine.h"
#include <windows.h>
#include "render/ddd/DddRecord.h"
#include "tests/support/FuzzMachineRoot.h"

namespace {

void WriteDddFuzzFile(const WCHAR* path, const uint8_t* data, size_t size) {
  const std::string host = pal::MapPath(path);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("ddd");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Otrender;
  if (size < 4) return 0;
  const size_t split = (size_t{data[0]} | (size_t{data[1]} << 8) | (size_t{data[2]} << 16)) % (size - 3);
  WriteDddFuzzFile(W("C:\\fuzz\\model.ddd"), data + 4, split);
  WriteDddFuzzFile(W("C:\\fuzz\\model.cdd"), data + 4 + split, size - 4 - split);
  DddStore ddd{};
  DddStore cdd{};
  if (DddOpenDeviceData(W("C:\\fuzz\\model.ddd"), &ddd, &cdd) != kDddOk) return 0;
  for (WORD key = 0; key <= kDddItemEnd; ++key) {
    for (WORD index = 0; index < 3; ++index) {
      WCHAR* text = nullptr;
      if (DddGetItemText(&ddd, key, index, &text) == kDddOk) GlobalFree(text);
      DddGetItemValue(&ddd, key, 4, index);
    }
  }
  for (WORD type = 1; type <= 26; ++type) {
    WORD count = 0;
    DddCountRecords(&ddd, type, &count);
    for (WORD index = 1; index <= count && index <= 64; ++index) {
      for (BOOL load : {FALSE, TRUE}) {
        DddRecord* record = nullptr;
        if (DddReadRecordByIndex(load, &ddd, &cdd, type, index, &record) != kDddOk) continue;
        if (type == 3 || type == 4) {
          // The second has both halves non-zero: as a text it has no end
          // inside its bytes.
          for (const DWORD value : {DWORD{1}, DWORD{0x00410041}}) {
            WORD found = 0;
            DddRecord* option = nullptr;
            if (DddFindOptionByValue(load, &ddd, &cdd, record, &value, sizeof value, &found, &option) == kDddOk)
              DddFreeRecord(&option, -1);
          }
        }
        DddFreeRecord(&record, -1);
      }
    }
  }
  DddRecord* header = nullptr;
  if (DddReadFileHeader(&ddd, &header) == kDddOk) DddFreeRecord(&header, -1);
  DddCloseStore(&cdd);
  DddCloseStore(&ddd);
  return 0;
}
