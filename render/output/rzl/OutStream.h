#pragma once
// The output channel of one print job: a 2,048-byte buffer in front of the
// sink that the sink mode chooses (the printer, the page store's work file,
// a file, or the printer and a file at once).

#include <windows.h>

#include <cstdint>
#include <memory>

#include "render/output/rzl/WorkFile.h"
#include "render/output/store/GrowArray.h"

namespace Otrender {

class OutputEngine;
class EngineHost;
class JobRecords;

constexpr uint32_t kOutBufferSize = 2048;

enum OutSinkMode : int16_t {
  kSinkNone = 0,
  kSinkPrinter = 1,
  kSinkPageStore = 2,
  kSinkFile = 3,
  kSinkPrinterAndFile = 4,
  kSinkFileToo = 5,  // as 3
};

// An add-in renderer's slots. Nothing loads an add-in, so they stay empty.
struct AddinSlots {
  HMODULE module = nullptr;
  void* callback = nullptr;
  int16_t savedSinkMode = 0;
  HANDLE savedFile = INVALID_HANDLE_VALUE;
  BYTE savedPageBegin[3] = {};
  uint64_t savedSize = 0;
  uint16_t savedWord = 0;
  std::unique_ptr<BYTE[]> workingBlocks;
  std::unique_ptr<BYTE[]> pathBuffers[2];
};

struct OutStream {
  int16_t sinkMode = kSinkNone;
  HANDLE printer = nullptr;
  uint16_t firstStoredPage = 0;
  uint16_t storedPageCount = 0;
  uint32_t fill = 0;
  BYTE buffer[kOutBufferSize] = {};
  WorkFile workFile;  // the page store's
  HMODULE messageModule = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  uint32_t failureMessageId = 0;  // 4116 while the job is also saved to a file
  int16_t storeState = 0;
  uint32_t firstRecord = 0;
  uint32_t lastRecord = 0;
  uint32_t nextRecord = 0;
  uint32_t end = 0;
  uint32_t readPosition = 0;
  AddinSlots addin;
  EngineHost* host = nullptr;     // the spooler services and the work file's temporary names
  JobRecords* records = nullptr;  // the trace of an image it settles

  // The page store: its page-information and index arrays, the sink a
  // stored page returns the stream to, and where the replayed page starts.
  GrowArray storeInfo;
  GrowArray storeIndex;
  int16_t sinkBeforeStore = kSinkNone;
  uint32_t replayStart = 0;

  // A direct image's bytes that its header announced and no piece has
  // brought yet. Anything else written while some are owed first has
  // `settleImage` send them (as zeros), so the device's count holds.
  uint32_t owedImageBytes = 0;
  bool settlingImage = false;
  int (*settleImage)(OutStream& stream) = nullptr;
};

// Sends the bytes a direct image still owes (`settleImage`), unless none
// are owed or they are being sent; 0, or -1 when they cannot be. Writes
// settle them first; so do the ends of a stored page and its records, so
// that the zeros stay on the image's own page.
int OutSettleImage(OutStream* stream);

// A stream in sink mode 0 for the engine's document, or null.
std::unique_ptr<OutStream> OutCreateStream(EngineHost& host, JobRecords& records);
int OutResetStore(OutStream& stream);
int OutAttachPrinter(OutputEngine& engine, HANDLE printer);

// n on success, 0 for n = 0, -1 on failure.
int64_t OutWrite(OutStream* stream, uint32_t n, const void* bytes);
int OutWriteJobData(JobRecords& engine, uint32_t n, const void* bytes);
// Big-endian fixed-width writes; the var-int goes through OutWriteByte.
int OutWriteByte(OutStream* stream, uint8_t value);
int OutWriteWord(OutStream* stream, uint16_t value);
int OutWrite24(OutStream* stream, uint32_t value);
int OutWriteDword(OutStream* stream, uint32_t value);
int OutWriteFloat(OutStream* stream, float value);
int OutWriteVarInt(OutStream* stream, int32_t value);
int OutFlush(OutStream* stream);
int OutSetMode(OutStream* stream, int16_t mode);
int OutOpenFile(OutStream* stream, LPCWSTR path);
// The file sink on a file made new for the job: never one that exists, nor
// through a link, and only its owner (and the system) may open it.
int OutOpenNewFile(OutStream* stream, LPCWSTR path);
int OutCloseFile(OutStream* stream);
int OutClose(OutStream* stream);
int OutOpenSideJob(OutputEngine& engine, HANDLE printer);
int OutCloseSideJob(OutputEngine& engine);
// Sink mode 2: appends at the end of the stream's work file.
int OutWriteToWorkFile(OutStream* stream, uint32_t n, const void* bytes);

int AddinSetup(JobRecords& engine);
int AddinRelease(JobRecords& engine);

// The var-int's bytes for a value (1 to 5), into `out`; the count.
int RzlEncodeVarInt(int32_t value, BYTE out[5]);

}  // namespace Otrender
