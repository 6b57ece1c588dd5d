/*
 * Encodes values and sends a job's bytes to whichever sink the mode selects. The fixed-width and
 * var-int writers end in OutWrite, which first settles any owed image bytes, then either buffers
 * the data or flushes and hands it to SinkWrite. The attach and open functions set a handle and
 * the matching mode together, and a stream still in mode 0 refuses writes. Closing and mode
 * changes flush first, because the mode in force at the flush decides where buffered bytes go.
 * Results are 0 or -1, except for OutWrite and the var-int encoder, which return counts.
 */
#include "render/output/rzl/OutStream.h"

#include <sddl.h>
#include <winspool.h>

#include <cstring>

#include "pf/common/OwnerOnlyFile.h"
#include "render/output/rzl/Messages.h"
#include "render/output/rzl/OutputEngine.h"

namespace Otrender {
namespace {

constexpr UINT kFailureCaption = 4115;
constexpr size_t kCaptionChars = 31;
constexpr UINT kFailureStyles = MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND;

// A range test is enough because the modes run from 0 to 5 without gaps. The field is a plain
// int16_t, so it can hold a number outside them.
bool IsValidMode(int16_t mode) { return mode >= kSinkNone && mode <= kSinkFileToo; }
bool WritesPrinter(int16_t mode) { return mode == kSinkPrinter || mode == kSinkPrinterAndFile; }
bool WritesFile(int16_t mode) { return mode == kSinkFile || mode == kSinkPrinterAndFile || mode == kSinkFileToo; }

// Every byte to the spooler, or failure: a short write loses the job's tail.
int PrinterWrite(OutStream& s, const BYTE* bytes, uint32_t n) {
  if (!s.printer || !s.host) return -1;
  DWORD written = 0;
  if (!s.host->SpoolWrite(s.printer, bytes, n, &written) || written != n) return -1;
  return 0;
}

// Every byte to the file, asking the user after each failure: OK retries the
// bytes not yet written at the position they belong to, Cancel fails.
int FileWrite(OutStream& s, const BYTE* bytes, uint32_t n) {
  if (s.file == INVALID_HANDLE_VALUE) return -1;  // no retry could ever succeed
  uint32_t done = 0;
  while (done < n) {
    DWORD put = 0;
    const BOOL ok = WriteFile(s.file, bytes + done, n - done, &put, nullptr);
    // Capped at what was asked for, so done never passes n and n - done cannot wrap. A failed
    // call's partial count is kept: if 1,000 of 5,000 bytes went out, the retry starts at byte
    // 1,000 with 4,000 left.
    done += put < n - done ? put : n - done;
    if (ok && done == n) break;
    // A partial success goes on without asking. A success that moved no bytes falls through to the
    // message box, since repeating it unasked could loop forever.
    if (ok && put) continue;
    if (ShowMessage(s.messageModule, s.failureMessageId, kFailureCaption, kCaptionChars, kFailureStyles) != IDOK)
      return -1;
  }
  return 0;
}

// The sink part of a write, for every mode but 0.
int SinkWrite(OutStream& s, const BYTE* bytes, uint32_t n) {
  // The page store is a sink on its own: its bytes reach neither the printer nor a file.
  if (s.sinkMode == kSinkPageStore) return OutWriteToWorkFile(&s, n, bytes) < 0 ? -1 : 0;
  int result = 0;
  if (WritesPrinter(s.sinkMode)) result |= PrinterWrite(s, bytes, n);
  // Both results are or-ed: 0 | -1 is -1, so a failure of either sink is kept whatever the other
  // one returns.
  if (WritesFile(s.sinkMode)) result |= FileWrite(s, bytes, n);  // also after a failed printer write
  return result;
}

bool Usable(const OutStream* s) { return s && s->sinkMode != kSinkNone && IsValidMode(s->sinkMode); }

}  // namespace

void ColorCensus::Reset() {
  active = 0;
  count = 0;
  limit = 0;
  mode = 0;
  for (uint32_t& color : colors) color = 0xFFFFFF;
}

std::unique_ptr<OutStream> OutCreateStream(EngineHost& host, JobRecords& records) {
  auto stream = std::make_unique<OutStream>();
  // The stream keeps bare pointers to both, so the host and the records must outlive it.
  stream->host = &host;
  stream->records = &records;
  stream->messageModule = host.UtilGetResourceModule();
  WorkFileInit(stream->workFile, 0, stream->messageModule, &host);
  if (OutResetStore(*stream) != 0) return nullptr;
  return stream;
}

int OutResetStore(OutStream& stream) {
  stream.firstStoredPage = 0;
  stream.storedPageCount = 0;
  return WorkFileInit(stream.workFile, 0, stream.messageModule, stream.host);
}

int OutAttachPrinter(OutputEngine& engine, HANDLE printer) {
  OutStream* stream = engine.Stream();
  if (!stream) return -1;
  engine.ClearPageStoreState();
  engine.Census().Reset();
  // An open handle or a name alone is enough for a work file to count as left over. It is deleted
  // before WorkFileInit sets the record up again.
  if (stream->workFile.file != INVALID_HANDLE_VALUE || stream->workFile.fileName[0])
    WorkFileDelete(stream->workFile);
  WorkFileInit(stream->workFile, 1, stream->messageModule, &engine);
  // Tested only after the page store and census are cleared, so attaching null still resets them
  // and leaves the stream in mode 0.
  if (!printer) {
    stream->sinkMode = kSinkNone;
    return -1;
  }
  stream->printer = printer;
  // Bytes still buffered for the earlier sink are dropped here, not sent. A caller that wants them
  // must flush or close before attaching.
  stream->fill = 0;
  stream->sinkMode = kSinkPrinter;
  return 0;
}

int OutSettleImage(OutStream* stream) {
  if (!stream) return -1;
  OutStream& s = *stream;
  if (s.owedImageBytes == 0 || s.settlingImage || !s.settleImage) return 0;
  // The callback's own writes come back through OutWrite to this function. The flag makes that
  // inner call return 0 at once; without it the two would call each other without end.
  s.settlingImage = true;
  const int settled = s.settleImage(s);
  // Cleared after a failure too, so the next write tries to settle again if bytes are still owed.
  s.settlingImage = false;
  return settled;
}

int64_t OutWrite(OutStream* stream, uint32_t n, const void* bytes) {
  if (!Usable(stream) || (n && !bytes)) return -1;
  // An empty write succeeds without settling an owed image, but an unusable stream has already
  // been refused above.
  if (n == 0) return 0;
  OutStream& s = *stream;
  if (OutSettleImage(stream) != 0) return -1;
  // An exact fit stays buffered: 2,046 bytes held plus 2 makes 2,048. With 2,047 held, the same 2
  // bytes cause a flush and then go to the sink by themselves.
  if (s.fill + n <= kOutBufferSize) {
    std::memcpy(s.buffer + s.fill, bytes, n);
    s.fill += n;
    return n;
  }
  // Large blocks go straight to the sink, never through the buffer.
  int result = OutFlush(stream);
  // Sent even when the flush before it failed. The caller then gets -1 although this block may
  // have reached the sink.
  result |= SinkWrite(s, static_cast<const BYTE*>(bytes), n);
  return result == 0 ? static_cast<int64_t>(n) : -1;
}

int OutWriteJobData(JobRecords& engine, uint32_t n, const void* bytes) {
  if (!engine.JobBegun()) return -1;
  return OutWrite(engine.Stream(), n, bytes) < 0 ? -1 : 0;
}

namespace {

// N comes from the array itself, so the length cannot disagree with the bytes. One OutWrite call
// carries the whole value, which is therefore never divided between the buffer and a direct write.
template <size_t N>
int WriteBytes(OutStream* stream, const BYTE (&bytes)[N]) {
  return OutWrite(stream, N, bytes) == static_cast<int64_t>(N) ? 0 : -1;
}

}  // namespace

int OutWriteByte(OutStream* stream, uint8_t value) {
  const BYTE bytes[1] = {value};
  return WriteBytes(stream, bytes);
}

int OutWriteWord(OutStream* stream, uint16_t value) {
  const BYTE bytes[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
  return WriteBytes(stream, bytes);
}

int OutWrite24(OutStream* stream, uint32_t value) {
  const BYTE bytes[3] = {static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
  return WriteBytes(stream, bytes);
}

int OutWriteDword(OutStream* stream, uint32_t value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
  return WriteBytes(stream, bytes);
}

// Sends the float's bit pattern, not a converted number: 1.0f is 0x3F800000 and goes out as 3F 80
// 00 00. The memcpy avoids reading a float through an integer pointer.
int OutWriteFloat(OutStream* stream, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return OutWriteDword(stream, bits);
}

// The first byte holds a continuation bit (0x80), the sign (0x40) and the top 6 bits; later bytes
// hold 7 bits each, high bits first, with 0x80 on all but the last. For -100 the magnitude 0x64
// needs two bytes: 0x40 | 0x80 | 0 gives C0, then 64.
int RzlEncodeVarInt(int32_t value, BYTE out[5]) {
  // Negated as unsigned, so the lowest int32_t gives 0x80000000 instead of overflowing.
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The limits are 2 to the power 6, 13, 20 and 27: six bits in the first byte and seven more for
  // each further one. Five bytes hold 34 bits, enough for any magnitude.
  const int count = magnitude < 0x40u ? 1 : magnitude < 0x2000u ? 2 : magnitude < 0x100000u ? 3
                    : magnitude < 0x8000000u ? 4 : 5;
  const uint64_t m = magnitude;
  const BYTE sign = value < 0 ? 0x40 : 0;
  out[0] = static_cast<BYTE>(sign | (count > 1 ? 0x80 : 0) | ((m >> (7 * (count - 1))) & 0x3F));
  for (int k = 1; k < count; ++k)
    out[k] = static_cast<BYTE>(((m >> (7 * (count - 1 - k))) & 0x7F) | (k + 1 < count ? 0x80 : 0));
  return count;
}

int OutWriteVarInt(OutStream* stream, int32_t value) {
  BYTE bytes[5];
  const int count = RzlEncodeVarInt(value, bytes);
  // Each byte is a separate write, so a failure part way leaves the earlier bytes in the stream.
  // With 2,047 bytes buffered, the first byte fills the buffer and the second one flushes it.
  for (int k = 0; k < count; ++k)
    if (OutWriteByte(stream, bytes[k]) != 0) return -1;
  return 0;
}

int OutFlush(OutStream* stream) {
  if (!Usable(stream)) return -1;
  OutStream& s = *stream;
  if (s.fill == 0) return 0;
  const int result = SinkWrite(s, s.buffer, s.fill);
  s.fill = 0;  // dropped even when the sink failed
  return result;
}

int OutSetMode(OutStream* stream, int16_t mode) {
  if (!stream || !IsValidMode(stream->sinkMode) || !IsValidMode(mode)) return -1;
  // Mode 0 buffers nothing, so leaving it has nothing to flush.
  const int result = stream->sinkMode == kSinkNone ? 0 : OutFlush(stream);
  // The new mode takes effect even when the flush to the old sink failed; the result still reports
  // that failure. No handle is checked here, so the caller must have set the one the mode needs.
  stream->sinkMode = mode;
  return result;
}

namespace {

// The file sink on `file` (INVALID_HANDLE_VALUE when it could not be made).
int AttachFileSink(OutStream* stream, HANDLE file, int result) {
  stream->file = file;
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_END)) {
    CloseHandle(file);
    stream->file = INVALID_HANDLE_VALUE;
    return -1;
  }
  stream->sinkMode = kSinkFile;
  return result;
}

}  // namespace

int OutOpenFile(OutStream* stream, LPCWSTR path) {
  if (!stream || !path) return -1;
  // Flushed while the old sink is still in place, or the bytes meant for it would land in the new
  // file.
  const int result = stream->sinkMode == kSinkNone ? 0 : OutFlush(stream);
  const HANDLE file =
      CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return AttachFileSink(stream, file, result);
}

int OutOpenNewFile(OutStream* stream, LPCWSTR path) {
  if (!stream || !path) return -1;
  const int result = stream->sinkMode == kSinkNone ? 0 : OutFlush(stream);
  return AttachFileSink(stream, Otpf::CreateOwnerOnlyFile(path, GENERIC_READ | GENERIC_WRITE), result);
}

int OutCloseFile(OutStream* stream) {
  if (!stream || stream->file == INVALID_HANDLE_VALUE) return -1;
  // Must come before the mode changes below: with the printer mode set, the file's last bytes
  // would go to the printer.
  int result = OutFlush(stream);
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(stream->file, zero, nullptr, FILE_END)) result = -1;
  stream->sinkMode = kSinkPrinter;
  if (!CloseHandle(stream->file)) result = -1;
  stream->file = INVALID_HANDLE_VALUE;
  return result;
}

int OutClose(OutStream* stream) {
  if (!stream) return -1;
  if (stream->sinkMode == kSinkFile || stream->sinkMode == kSinkFileToo) {
    OutCloseFile(stream);
  } else if (stream->sinkMode == kSinkPrinterAndFile) {
    OutFlush(stream);
    // The flush above gave both sinks the buffered bytes, so OutCloseFile finds the buffer empty
    // and only has to close the file.
    stream->sinkMode = kSinkPrinter;
    OutCloseFile(stream);
  }
  const int result = OutFlush(stream);
  if (!stream->printer) return -1;
  stream->printer = nullptr;  // the device context's spooler job: not closed here
  stream->sinkMode = kSinkNone;
  return result;
}

int OutOpenSideJob(OutputEngine& engine, HANDLE printer) {
  OutStream* stream = engine.Stream();
  if (!stream) return -1;
  const HANDLE job = printer ? engine.SpoolOpenRawJob(printer, engine.DocumentName()) : nullptr;
  if (!job) {
    stream->sinkMode = kSinkNone;
    return -1;
  }
  stream->printer = job;
  stream->sinkMode = kSinkPrinter;
  stream->fill = 0;
  return 0;
}

int OutCloseSideJob(OutputEngine& engine) {
  OutStream* stream = engine.Stream();
  if (!stream) return -1;
  // The device context's own job is only detached, through OutClose. A side job was opened by
  // OutOpenSideJob and must be ended and closed here.
  if (stream->printer == engine.OwnPrinter()) return OutClose(stream);
  const int result = OutFlush(stream);
  // The spooler needs this order: end the page, then the document, then close the handle, which
  // the first two calls still use.
  const bool ended = EndPagePrinter(stream->printer) && EndDocPrinter(stream->printer) && ClosePrinter(stream->printer);
  if (!ended) return -1;
  stream->printer = nullptr;
  stream->sinkMode = kSinkNone;
  return result;
}

int OutWriteToWorkFile(OutStream* stream, uint32_t n, const void* bytes) {
  // Reading stored pages back can move the file position, so each append seeks to the end first.
  if (!stream || WorkFileSeekEnd(stream->workFile) < 0) return -1;
  // Offsets into the work file are 32-bit: a page must not wrap them.
  if (uint64_t{stream->workFile.size} + n > 0xFFFFFFFFull) return -1;
  return WorkFileWrite(stream->workFile, bytes, n) == static_cast<int64_t>(n) ? 0 : -1;
}

int AddinSetup(JobRecords& engine) {
  // No add-in renderer exists: the slots are emptied and the job goes on.
  return AddinRelease(engine);
}

int AddinRelease(JobRecords& engine) {
  OutStream* stream = engine.Stream();
  if (!stream) return 0;
  AddinSlots& slots = stream->addin;
  // Freed before the slots are overwritten, as the assignment below would lose the handle. That
  // assignment also frees the slots' owned arrays.
  if (slots.module) FreeLibrary(slots.module);
  slots = AddinSlots{};
  return 0;
}

}  // namespace Otrender
