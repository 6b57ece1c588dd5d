#pragma once
// The machine root: one host folder that holds the stand-in's whole machine
// (registry and spooler database, driver folder, Windows folder, user profile,
// temporary folder). It is named by the environment variable OT_SYSROOT, so
// every test can run in a fresh root of its own.
//
// Inside the root each drive is a folder named by its lower-case letter
// ("c"); the stand-in keeps its own bookkeeping in ".pal", which no Windows
// path reaches.

#include <string>

#include <wintypes.h>

namespace pal {

// Host path of the machine root. OT_SYSROOT when set; otherwise the user's
// own root, DefaultMachineRootPath (refused, with an empty result, when it
// is not a directory owned by the user). The folder and its
// standard folders (see below) are created on first use (of each root; a root
// removed and made anew under the same name is laid out again once a path
// into it finds no drive C). Read on every call, so a test may switch roots.
std::string MachineRoot();

// The user's own machine root, in the user's data folder:
// $XDG_DATA_HOME/otdriver/root, else ~/.local/share/otdriver/root; empty
// without either variable. Only named here, not made.
std::string DefaultMachineRootPath();

// Maps a Windows path ("C:\Windows\x.txt", "\\?\C:\x", a relative path) to a
// host path under the machine root: the drive letter becomes a lower-case
// folder, "\" and "/" separate, "." and ".." are resolved without ever leaving
// the drive (".." at a drive root stays there, as on Windows), and each
// existing component is matched without regard to case, as Windows file names
// are (a component that does not exist keeps the case it was given).
// Relative paths are resolved against the stand-in's current directory
// (SetCurrentDirectoryW). An empty result means the path cannot be mapped: a
// UNC or device path, an empty path, or a name Windows would refuse
// (< > : " | ? * or a control character). A paths are read in the machine's
// ANSI code page.
std::string MapPath(LPCWSTR windowsPath);
std::string MapPath(LPCSTR windowsPath);

// The Windows path of a host path under the machine root ("" when the host
// path lies outside it or is not on one of its drives).
WString UnmapPath(const std::string& hostPath);

// A host path outside the machine root written the way Windows shows a path
// (on a drive of its own, "Z:", with backslashes): how the loader names a
// module that was loaded from outside the root. It maps to no file.
WString OutsideRootPath(const std::string& hostPath);

// Host path of the machine root's database, which holds the registry and the
// spooler's state.
std::string MachineDatabasePath();

// The current root's database path when a call of this process found the
// file damaged (SQLite's "corrupt" or "not a database", on any statement);
// "" otherwise. Such a call fails with ERROR_REGISTRY_CORRUPT, but a caller
// may have taken that for a missing value: a front end that finds this set
// reports the damage instead of its answer.
std::string DamagedDatabasePath();

// Called (once per wait, on the waiting thread) when a call has waited a
// second for the database that another process holds locked; it still waits a
// bounded time before failing with ERROR_BUSY. Null: no notice.
using DatabaseWaitNotice = void (*)(const std::string& databasePath);
void SetDatabaseWaitNotice(DatabaseWaitNotice notice);

// The standard folders of the machine, as Windows paths without a trailing
// separator. They exist once MachineRoot() has been called.
WString UserName();              // the host's login name ("User" when unknown)
WString WindowsDirectory();      // C:\Windows
WString SystemDirectory();       // C:\Windows\System32
WString DriverDirectory();       // C:\Windows\System32\spool\drivers\x64\3
WString UserProfileDirectory();  // C:\Users\<user>
WString TempDirectory();         // C:\Users\<user>\AppData\Local\Temp

}  // namespace pal
