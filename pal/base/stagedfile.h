#pragma once
// Stand-in only (no Windows counterpart): replacing a host file so that a
// reader sees the old or the new contents whole, never a torn file, and a
// failed or killed writer leaves the old file as it was. The new contents go
// to a staging file beside the target (same folder, so the rename cannot
// cross file systems), are flushed to disk, and are renamed over the target
// only when the caller commits.

#include <cstddef>
#include <string>

#include <wintypes.h>

namespace pal {

class StagedFile {
 public:
  // Staging files are named ".~stage.<pid>.<n>.<target name>" in the target's
  // folder; the pid tells which of them a dead process left behind. Each is
  // made new (never through a file or link already at its name: such a name
  // is passed over for another).
  static constexpr char kPrefix[] = ".~stage.";

  // The file gets `mode` (see CreateNewFile) whatever the target had.
  explicit StagedFile(std::string target, unsigned mode = 0644);
  // Removes the staging file unless it was committed.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Each answers false and keeps the Win32 error (Error()) on failure; a
  // failed file stays failed.
  bool Write(const void* data, size_t size);
  bool CopyFrom(const std::string& sourcePath);
  // Flushes and closes the staging file; the target is still untouched.
  bool Finish();
  // Renames the finished staging file over the target.
  bool Commit();

  const std::string& Target() const { return m_target; }
  DWORD Error() const { return m_error; }

 private:
  bool Open();
  bool Fail(DWORD error);

  std::string m_target;
  std::string m_stage;
  unsigned m_mode;
  unsigned long m_stageDev = 0;
  unsigned long m_stageIno = 0;
  int m_fd = -1;
  bool m_created = false;
  bool m_finished = false;
  bool m_committed = false;
  DWORD m_error = 0;
};

// Fault hook for tests: when OT_FAULT_WRITE_LIMIT holds a byte count, the
// process's staged writes fail as on a full disk (ERROR_DISK_FULL) once that
// many bytes were written in all.
inline constexpr char kWriteLimitVariable[] = "OT_FAULT_WRITE_LIMIT";

// Writes the whole file through a StagedFile; false with the Win32 error in
// `error` when any step fails, the old target then being untouched.
bool ReplaceFileContents(const std::string& target, const void* data, size_t size, DWORD& error,
                         unsigned mode = 0644);

// True when the host file holds exactly these bytes of another file (same
// size and contents), so a copy would change nothing.
bool SameFileContents(const std::string& a, const std::string& b);

// Removes the staging files of the folder whose writer has died.
void RemoveAbandonedStagingFiles(const std::string& folder);

// Flushes a folder's entries (a rename or create in it) to disk.
void SyncFolder(const std::string& folder);

}  // namespace pal
