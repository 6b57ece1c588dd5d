/*
 * Finds the resource note of an ELF module and gives back its bytes. An image in memory and a file
 * on disk share one walk over the program headers, each passing its own bounds-checked reader,
 * while a loaded module is found through the dynamic loader's list. All three end in the same
 * search of a note segment. Spans from the image and the loaded module point into the caller's or
 * the module's memory; the file variant returns a copy.
 */
#include "pal/kernel32/moduleimage.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kNoteOwner{"OTRES", 6};  // with its closing null
constexpr Elf64_Word kNoteType = 1;

// Rounds up to a multiple of four, as note names and descriptors are padded: 6 becomes 8, 8 stays
// 8.
size_t Align4(size_t value) { return (value + 3) & ~size_t{3}; }

// The resource note among the notes of one note segment.
std::optional<std::span<const BYTE>> FindNote(std::span<const BYTE> notes) {
  size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
    Elf64_Nhdr head;
    std::memcpy(&head, notes.data() + at, sizeof head);
    const size_t nameAt = at + sizeof head;
    const size_t nameSize = Align4(head.n_namesz);
    // The loop condition keeps nameAt within the notes, so the subtraction cannot wrap.
    if (nameSize > notes.size() - nameAt) return std::nullopt;
    const size_t descAt = nameAt + nameSize;
    const size_t descSize = Align4(head.n_descsz);
    // Tests the unpadded size, so a last note of 5 bytes with no padding after it is still found;
    // the padded size matters only for stepping to the next note.
    if (head.n_descsz > notes.size() - descAt) return std::nullopt;
    const std::string_view owner(reinterpret_cast<const char*>(notes.data() + nameAt), head.n_namesz);
    if (head.n_type == kNoteType && owner == kNoteOwner) return notes.subspan(descAt, head.n_descsz);
    if (descSize > notes.size() - descAt) return std::nullopt;
    at = descAt + descSize;
  }
  return std::nullopt;
}

struct LoadedSearch {
  const link_map* map;
  std::optional<std::span<const BYTE>> found;
};

// Callback of dl_iterate_phdr: 0 moves on to the next object, 1 ends the iteration. Base address
// and name must both match the link_map entry.
int VisitLoaded(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<LoadedSearch*>(data);
  if (info->dlpi_addr != search->map->l_addr || info->dlpi_name == nullptr ||
      std::strcmp(info->dlpi_name, search->map->l_name) != 0)
    return 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum && !search->found; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const auto* notes = reinterpret_cast<const BYTE*>(info->dlpi_addr + header.p_vaddr);
    search->found = FindNote({notes, header.p_memsz});
  }
  // The module was met, so the search ends here even if it has no such note.
  return 1;
}

// The resource note of an ELF file of this machine's class, its bytes got
// through `read` (offset, size), which refuses what lies outside the file.
template <typename Read>
std::optional<std::span<const BYTE>> WalkElfNotes(Read&& read) {
  const auto head = read(0, sizeof(Elf64_Ehdr));
  if (!head || std::memcmp(head->data(), ELFMAG, SELFMAG) != 0 || (*head)[EI_CLASS] != ELFCLASS64 ||
      (*head)[EI_DATA] != ELFDATA2LSB)
    return std::nullopt;
  Elf64_Ehdr file;
  std::memcpy(&file, head->data(), sizeof file);
  // The table is indexed below in steps of sizeof(Elf64_Phdr), so another entry size is refused.
  if (file.e_phentsize != sizeof(Elf64_Phdr)) return std::nullopt;
  const auto table = read(file.e_phoff, uint64_t{file.e_phnum} * sizeof(Elf64_Phdr));
  if (!table) return std::nullopt;
  for (size_t i = 0; i < file.e_phnum; ++i) {
    Elf64_Phdr header;
    std::memcpy(&header, table->data() + i * sizeof header, sizeof header);
    if (header.p_type != PT_NOTE) continue;
    const auto notes = read(header.p_offset, header.p_filesz);
    // A note segment outside the file is skipped, as a later one may still hold the resources.
    if (!notes) continue;
    if (auto found = FindNote(*notes)) return found;
  }
  return std::nullopt;
}

}  // namespace

namespace pal::res {

bool IsElfFile(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[SELFMAG] = {};
  // A file shorter than the magic gives a short read and counts as no ELF file.
  const bool elf = ::pread(fd, magic, SELFMAG, 0) == SELFMAG && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
  ::close(fd);
  return elf;
}

std::optional<std::span<const BYTE>> ElfImageResources(std::span<const BYTE> image) {
  const auto read = [&](uint64_t offset, uint64_t size) -> std::optional<std::span<const BYTE>> {
    // Checking the offset first keeps the subtraction from wrapping, and no sum of offset and size
    // is formed that could overflow.
    if (offset > image.size() || size > image.size() - offset) return std::nullopt;
    return image.subspan(offset, size);
  };
  return WalkElfNotes(read);
}

std::optional<std::vector<BYTE>> ElfFileResources(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  // Each piece read is kept until the walk ends: the note it finds lies in one.
  std::vector<std::vector<BYTE>> pieces;
  const auto read = [&](uint64_t offset, uint64_t size) -> std::optional<std::span<const BYTE>> {
    // Also bounds the allocation below by the file's size.
    if (offset > fileSize || size > fileSize - offset) return std::nullopt;
    std::vector<BYTE> piece(size);
    size_t done = 0;
    while (done < size) {
      const ssize_t got = ::pread(fd, piece.data() + done, size - done, static_cast<off_t>(offset + done));
      // Zero means the file ended before the size fstat gave; that fails like a read error.
      if (got <= 0) return std::nullopt;
      done += static_cast<size_t>(got);
    }
    // Growing the outer vector moves the pieces but not their heap buffers, so spans handed out
    // earlier stay valid.
    pieces.push_back(std::move(piece));
    return std::span<const BYTE>(pieces.back());
  };
  std::optional<std::vector<BYTE>> result;
  // Copied out here because the span points into pieces, which end with this function.
  if (const auto found = WalkElfNotes(read)) result.emplace(found->begin(), found->end());
  ::close(fd);
  return result;
}

std::optional<std::span<const BYTE>> LoadedModuleResources(const link_map* map) {
  if (map == nullptr || map->l_name == nullptr) return std::nullopt;
  LoadedSearch search{map, std::nullopt};
  dl_iterate_phdr(VisitLoaded, &search);
  return search.found;
}

}  // namespace pal::res
