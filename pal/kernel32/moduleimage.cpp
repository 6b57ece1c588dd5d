#include "pal/kernel32/moduleimage.h"

#include <elf.h>

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kNoteOwner{"OTRES", 6};  // with its closing null
constexpr Elf64_Word kNoteType = 1;

size_t Align4(size_t value) { return (value + 3) & ~size_t{3}; }

// The resource note among the notes of one note segment.
std::optional<std::span<const BYTE>> FindNote(std::span<const BYTE> notes) {
  size_t at = 0;
  while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
    Elf64_Nhdr head;
    std::memcpy(&head, notes.data() + at, sizeof head);
    const size_t nameAt = at + sizeof head;
    const size_t nameSize = Align4(head.n_namesz);
    if (nameSize > notes.size() - nameAt) return std::nullopt;
    const size_t descAt = nameAt + nameSize;
    const size_t descSize = Align4(head.n_descsz);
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
  return 1;
}

}  // namespace

namespace pal::res {

bool IsElfImage(std::span<const BYTE> image) {
  return image.size() >= SELFMAG && std::memcmp(image.data(), ELFMAG, SELFMAG) == 0;
}

std::optional<std::span<const BYTE>> ElfImageResources(std::span<const BYTE> image) {
  if (!IsElfImage(image) || image.size() < sizeof(Elf64_Ehdr) || image[EI_CLASS] != ELFCLASS64 ||
      image[EI_DATA] != ELFDATA2LSB)
    return std::nullopt;
  Elf64_Ehdr file;
  std::memcpy(&file, image.data(), sizeof file);
  if (file.e_phentsize != sizeof(Elf64_Phdr) || file.e_phoff > image.size() ||
      size_t{file.e_phnum} * sizeof(Elf64_Phdr) > image.size() - file.e_phoff)
    return std::nullopt;
  for (size_t i = 0; i < file.e_phnum; ++i) {
    Elf64_Phdr header;
    std::memcpy(&header, image.data() + file.e_phoff + i * sizeof header, sizeof header);
    if (header.p_type != PT_NOTE || header.p_offset > image.size() ||
        header.p_filesz > image.size() - header.p_offset)
      continue;
    if (auto found = FindNote(image.subspan(header.p_offset, header.p_filesz))) return found;
  }
  return std::nullopt;
}

std::optional<std::span<const BYTE>> LoadedModuleResources(const link_map* map) {
  if (map == nullptr || map->l_name == nullptr) return std::nullopt;
  LoadedSearch search{map, std::nullopt};
  dl_iterate_phdr(VisitLoaded, &search);
  return search.found;
}

}  // namespace pal::res
