#pragma once
// The machine root: one host folder that holds the stand-in's whole machine
// (registry and spooler database, driver folder, Windows folder, user profile,
// temporary folder). It is named by the environment variable OT_SYSROOT, so
// every test can run in a fresh root of its own.

#include <string>

#include "pal/wintypes.h"

namespace pal {

// Host path of the machine root. OT_SYSROOT when set; otherwise a per-user
// folder under the host's temporary directory. The folder is created on
// first use. Read on every call, so a test may switch roots.
std::string MachineRoot();

// Maps a Windows path ("C:\Windows\x.txt", "\\?\C:\x", a relative path) to a
// host path under the machine root: the drive letter becomes a lower-case
// folder, "\" becomes "/", and each existing component is matched without
// regard to case, as Windows file names are. Relative paths are resolved
// against the stand-in's current directory. An empty result means the path
// cannot be mapped (a UNC path, an empty path).
std::string MapPath(LPCWSTR windowsPath);
std::string MapPath(LPCSTR windowsPath);

// The Windows path of a host path under the machine root ("" when the host
// path lies outside it).
WString UnmapPath(const std::string& hostPath);

}  // namespace pal
