#pragma once
// Windows share modes across every handle of every process that uses the same
// machine root.
//
// Each open file has a record of a few bytes: a slot of the root's lock
// table (".pal/locks/table", at an offset made of the file's device and
// inode numbers), or, for a file whose numbers are too large for a slot, a
// lock file of its own (".pal/locks/<device>-<inode>"). Each handle opens the
// table or lock file on its own, so each handle is one open file
// description. A handle holds shared open-file-description (OFD) byte-range
// locks on its record: one byte for each kind of access it has (read, write,
// delete) and one byte for each kind it refuses to share. An open that wants
// some access looks for another description's lock on the matching
// "refuses" byte, and one that refuses to share some access looks for a lock
// on the matching "has" byte. The check and the taking of the locks run
// under the record's exclusive guard byte, so two opens cannot race past each
// other.
//
// OFD locks belong to the description, not the process: two handles of one
// process conflict just as two processes do, and the kernel drops a
// description's locks when it is closed, even when its process dies. Locks
// need no bytes in the file, so the table stays empty and is never removed:
// a handle costs no file made or removed. A lock file of its own is removed
// by the last handle that closes it; an opener that finds its lock file
// removed under it starts again with a new one.

#include <sys/types.h>

#include <optional>
#include <string>

#include <wintypes.h>

namespace pal::detail {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

class ShareRecord {
 public:
  ShareRecord() = default;
  ~ShareRecord();
  ShareRecord(const ShareRecord&) = delete;
  ShareRecord& operator=(const ShareRecord&) = delete;

  // Opens the lock file of `file` in the machine root `root` and takes its
  // guard. ERROR_SUCCESS or the reason it could not.
  DWORD OpenAndGuard(const std::string& root, FileIdentity file);
  // The common case of an open, in fewer calls: when no other handle holds
  // the file (or is opening it), records this handle's access and share
  // mode without taking the guard and answers true. Otherwise records
  // nothing and answers false; OpenAndGuard, Conflicts and Register then
  // decide as usual.
  bool RegisterAlone(const std::string& root, FileIdentity file, DWORD access, DWORD share);
  // Takes the guard again (between operations on a record already open).
  void Guard();
  void Unguard();

  // Whether an open asking `access` (specific rights) and sharing `share`
  // (FILE_SHARE_*) would conflict with another handle's registration.
  bool Conflicts(DWORD access, DWORD share) const;
  // Records this handle's access and share mode until the record is
  // destroyed. An open without read, write or delete access takes part in no
  // share check, as on Windows, and records nothing.
  void Register(DWORD access, DWORD share);
  // Whether another handle holds the file open at all.
  bool OthersHoldIt() const;

 private:
  int m_fd = -1;
  std::string m_path;
  bool m_inTable = false;
  off_t m_base = 0;  // of the record in the file
  bool m_guarded = false;
  // A forked child shares its parent's lock file description: it must never
  // tidy away the parent's record.
  pid_t m_owner = 0;
};

// The offset of a file's record in the lock table; none when its identity
// does not fit a slot (it then has a lock file of its own).
std::optional<off_t> ShareTableSlot(FileIdentity file);

// For a call that acts on a file by name (delete, rename): opens the file's
// record under its guard and checks that an open asking `access` while
// sharing everything would be let through. ERROR_SUCCESS leaves the record
// guarded, so the caller acts before any handle can be opened;
// ERROR_SHARING_VIOLATION otherwise.
DWORD CheckNamedAccess(const std::string& hostPath, DWORD access, ShareRecord& record);

// The caller's process id, kept up to date across fork(): every handle
// records who made it, and a system call each time is not needed for that.
pid_t CurrentProcess();

// The share-relevant parts of an access mask.
bool WantsRead(DWORD access);
bool WantsWrite(DWORD access);
bool WantsDelete(DWORD access);

}  // namespace pal::detail
