#pragma once
// Where the front ends' -o FILE goes: "-" is standard output; otherwise a new
// regular file, or a regular file of the user's that is replaced whole
// through a staging file (a failed run leaves the old one as it was). A
// folder, a device, a FIFO, a socket, a link or another user's file is
// refused and left exactly as it was.

#include <cstddef>
#include <string>

namespace ottools {

// Why the path cannot take the output ("" when it can): "... is a folder",
// "... is a device", and so on. Looks only; changes nothing.
std::string OutputRefusal(const std::string& path);

// Why the path cannot be read as a document ("" when it can): a file that
// is missing, or is not a regular file (a FIFO would keep the reader
// waiting for ever). Follows links; opens nothing.
std::string InputRefusal(const std::string& path);

// Makes the folder that is to take a set of output files (a new one is the
// user's alone, mode 0700), or takes an existing one only when nobody else
// can put a file or link in it: a folder of the user's that others cannot
// write (or a sticky one, where they cannot replace the user's names). The
// files then go in by WriteOutputFile. False with the reason, which names
// the folder.
bool PrepareOutputFolder(const std::string& folder, std::string& error);

// Writes the bytes to the path (or standard output for "-"); with
// `ownerOnly` the file is readable and writable by its owner alone. False
// with the reason, which names the path.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, bool ownerOnly, std::string& error);
// The same with the bytes of another file, streamed (never held whole).
bool CopyOutputFile(const std::string& path, const std::string& source, bool ownerOnly, std::string& error);

}  // namespace ottools
