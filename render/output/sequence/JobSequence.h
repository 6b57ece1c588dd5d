#pragma once
// The job-level steps of page output: the per-job set-up before the first
// page, the job header that opens the page-description stream, the trailer
// that closes it, and the trace comments the stream carries for diagnosis.

#include <windows.h>

#include <cstdint>
#include <string>

namespace Otrender {

class OutputEngine;
class EngineHost;
class EngineProperties;
class JobRecords;

// Trace flags.
constexpr uint32_t kTraceRestartClock = 1;
constexpr uint32_t kTraceElapsed = 2;
constexpr uint32_t kTraceEnvironment = 4;

// Property 8205 held within the versions the writer knows; the lowest one
// without an engine.
uint32_t SeqGetPdlVersion(EngineProperties* engine);
// Chooses the job's built-in font-substitution rules by the device's font
// capabilities and keeps the choice in the job's engine context.
int FontSubSelectTable(OutputEngine* engine);
int SeqBeginJob(OutputEngine& engine);
int SeqWriteJobHeader(OutputEngine& engine);
int SeqWritePjl(OutputEngine& engine, int mode);  // 1 header, 0 trailer
int SeqWriteVersionBanner(OutputEngine& engine);
int SeqTraceEnvironment(OutputEngine& engine);
// A trace comment (EP): flag 1 restarts the trace clock, 2 adds the elapsed
// milliseconds, 4 the local time, the document name and the port name (the
// host's).
int SeqTrace(JobRecords& records, EngineHost& host, const char* text, uint32_t flags);
int SeqWriteJobEnd(OutputEngine& engine);
// Ends a job stored on the device under a name: its header, its first
// stored page and its end, into the output file unless an escape named one.
int SeqEndStoredDocument(OutputEngine& engine);
int SeqResetWriterState(JobRecords& engine, bool force);
// Runs the document monitor once for the job and releases its client; the
// context forgets the client either way. Nothing without a client.
int SeqRunDocMonitor(JobRecords& engine);
// Releases what the job kept: the colour set-up, the raster path's blocks,
// work file and pending images, the document-monitor client, the writer,
// the compressor binding, the header and footer blocks, the job summary's
// list, the security-marking blocks (wiped) and the security-marking
// route's temporary file. Every step runs whatever failed before; -1 when
// the colour set-up or the monitor client could not be released or the
// transposition buffer's record was inconsistent.
int SeqFreeJobResources(OutputEngine& engine);
// Releases the security-marking route's temporary file at the job's end:
// deleted, or, when it cannot be deleted, emptied (it holds the whole job,
// passcodes included) and recorded for a later purge. The name is forgotten.
int SeqReleaseSecurityFile(WString& path);
// The sheet count of a folded and stapled booklet's header, from the
// number of stored pages.
int32_t SeqHeaderSheetCount(uint16_t storedPages, bool separateFirstSheet);

}  // namespace Otrender
