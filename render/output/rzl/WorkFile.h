#pragma once
// Work files: temporary files with a tracked position and size whose write
// failures ask the user to free disk space and retry. Each is recorded in the
// registry while it exists, so that a later job deletes what a crashed one
// left (TempRegPurge).

#include <windows.h>

#include <cstdint>
#include <vector>

namespace Otrender {

class EngineHost;

struct WorkFile {
  HMODULE messageModule = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  WCHAR fileName[MAX_PATH] = {};
  uint32_t size = 0;      // the highest position ever written
  uint32_t position = 0;
  int32_t open = 0;       // 0 after a failure the user did not retry
  BYTE rasterMethod = 0;  // the raster coder's; never touched here
  EngineHost* engine = nullptr;  // names the temporary files
};

// With `purge`, first deletes what earlier jobs left. Leaves no file.
int WorkFileInit(WorkFile& work, int purge, HMODULE module, EngineHost* engine);
int WorkFileCreate(WorkFile& work);
int WorkFileDelete(WorkFile& work);
// The bytes written (0 for n = 0), or -1.
int64_t WorkFileWrite(WorkFile& work, const void* bytes, uint32_t n);
// The bytes read, or -1; never past the size.
int64_t WorkFileRead(WorkFile& work, void* buffer, uint32_t n);
// The new position, or -1.
int64_t WorkFileSeek(WorkFile& work, uint32_t offset);
int64_t WorkFileSeekEnd(WorkFile& work);
int64_t WorkFileSize(const WorkFile& work);
int WorkFileFlushPending(const WorkFile& work);
// The disk-space question; IDOK means retry.
int WorkFileAskRetry(const WorkFile* work);

// The printer's registry base key, taken from the engine when a job's output
// opens. The records of all device contexts of the process share it.
int TempRegTakeBaseKey(EngineHost& engine);
int TempRegAddFile(LPCWSTR path);
int TempRegRemoveFile(LPCWSTR path);
int TempRegPurge();
void TempRegEncodePath(WCHAR* path);
// Whether a path is one FileMakeTempName makes: "OTP<hex>.tmp" in the
// temporary, Windows, system or current folder, or the fixed fallback name.
bool TempRegIsTempFileName(LPCWSTR path);

// 0 made or already there; -1 failed and the user chose OK (go on without
// the folder); -2 failed and the user chose Cancel, or the path climbs (".." part).
int FileMakeDirectory(HMODULE module, LPCWSTR folder);
int FileMakeDirectoryPath(HMODULE module, LPCWSTR path);
// The folders FileMakeDirectoryPath creates, in order; false for a path with a ".." part.
bool FileDirectorySteps(LPCWSTR path, std::vector<WString>& steps);

}  // namespace Otrender
