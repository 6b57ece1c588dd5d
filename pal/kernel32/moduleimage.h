#pragma once
// Resources carried inside a shared library. The build compiles a module's
// resource script and places the result in an ELF note of the library
// (owner "OTRES", type 1), as a Windows module carries its resource section;
// the note is found through the program headers, in a loaded module's memory
// or in the bytes of a file read as data.

#include <link.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <wintypes.h>

namespace pal::res {

// The resource bytes of an ELF file image; nothing when the bytes are no ELF
// file of this machine's class or carry no resource note.
std::optional<std::span<const BYTE>> ElfImageResources(std::span<const BYTE> image);

// The same, read from a file: only its headers and notes are read, never
// the whole library.
std::optional<std::vector<BYTE>> ElfFileResources(const std::string& hostPath);

// The resource bytes of a loaded shared library, in its memory.
std::optional<std::span<const BYTE>> LoadedModuleResources(const link_map* map);

// True when the file starts as an ELF file.
bool IsElfFile(const std::string& hostPath);

}  // namespace pal::res
