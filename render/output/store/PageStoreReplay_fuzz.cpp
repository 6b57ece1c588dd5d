// A stored page read back from a work file that a crash or a failing disk
// damaged: arbitrary file bytes and an arbitrary index entry, replayed as
// the engine does. The replay either fails (-1) or hands on only bytes and
// records from inside the page, each record of a known kind with its own
// payload length, and it always ends.
//
// Input: start, end and first record of the index entry (three 32-bit
// little-endian words), then the work file's bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "pal/base/machine.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/store/PageStore.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/PageReplayDouble.h"
#include <windows.h>

namespace {

constexpr const WCHAR* kReplayFuzzFile = W("C:\\fuzz\\store.tmp");

uint32_t ReplayFuzzWord(const uint8_t* data) {
  return data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("pagestore");
  std::filesystem::create_directories(std::filesystem::path(pal::MapPath(kReplayFuzzFile)).parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Otrender;
  if (size < 12) return 0;
  const PageStoreIndexEntry entry{ReplayFuzzWord(data), ReplayFuzzWord(data + 4), ReplayFuzzWord(data + 8)};
  const uint8_t* file = data + 12;
  const uint32_t fileSize = static_cast<uint32_t>(size - 12);

  auto stream = std::make_unique<OutStream>();
  WorkFile& work = stream->workFile;
  work.file = CreateFileW(kReplayFuzzFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (work.file == INVALID_HANDLE_VALUE) __builtin_trap();
  DWORD written = 0;
  if (fileSize && (!WriteFile(work.file, file, fileSize, &written, nullptr) || written != fileSize)) __builtin_trap();
  work.size = work.position = fileSize;
  work.open = 1;
  if (GrowArrayInit(stream->storeIndex, sizeof(PageStoreIndexEntry), 1) != 0) __builtin_trap();
  std::memcpy(GrowArrayEntry(stream->storeIndex, 0), &entry, sizeof entry);
  stream->storedPageCount = 1;

  uint64_t handedOn = 0;
  const int rc = ottest::ReplayStoredPage(
      stream.get(), 0, 0x1F,
      [&](const BYTE* bytes, uint32_t n) {
        const uint32_t at = stream->readPosition - n;
        if (n > ottest::kReplayPiece || at < entry.start || stream->readPosition > entry.end ||
            stream->readPosition > fileSize || std::memcmp(file + at, bytes, n) != 0)
          __builtin_trap();
        handedOn += n;
        return 0;
      },
      [&](const PageStoreRecordHeader& header, const BYTE*) {
        if (PageStorePayloadLength(header.kind) != header.length || stream->readPosition > entry.end)
          __builtin_trap();
        handedOn += kRecordHeaderBytes + header.length;
        return 0;
      });
  if (rc != 0 && rc != -1) __builtin_trap();
  // A whole replay hands on exactly the page.
  if (rc == 0 && handedOn != uint64_t{entry.end} - entry.start) __builtin_trap();
  if (stream->storeState != kRecorderIdle) __builtin_trap();
  CloseHandle(work.file);
  return 0;
}
