/*
 * Checks how Win32 resource calls answer from module files made on the spot. A test fills a
 * ResFileWriter, the fixture writes the built bytes into the machine root and loads them, and
 * calls such as FindResourceW and LoadStringW are compared with what went in. Some tests skip the
 * module loader and hand cut or altered bytes straight to ResFileView or ElfImageResources, to see
 * that results stay within the input. The dialog template test at the end needs neither a module
 * nor the fixture. Modules stay loaded until TearDown unless a test frees them itself and empties
 * the fixture's list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pal/user32/dlgtemplate.h"
#include "pal/base/machine.h"
#include "pal/kernel32/moduleimage.h"
#include "pal/kernel32/resfile.h"
#include <elf.h>
#include <windows.h>
#include <winreg.h>
#include "tests/support/MachineRoot.h"

namespace fs = std::filesystem;
using pal::res::ResFileView;
using pal::res::ResFileWriter;
using pal::res::ResKey;

namespace {

// A language id holds the primary language in its low 10 bits and the sublanguage above them:
// 0x0409 is language 9, sublanguage 1.
constexpr WORD kEnglishUs = 0x0409;
constexpr WORD kGerman = 0x0407;

std::vector<BYTE> Bytes(std::string_view text) { return std::vector<BYTE>(text.begin(), text.end()); }

// A string block: the 16 counted strings of one RT_STRING resource.
std::vector<BYTE> StringBlock(const std::vector<std::pair<int, std::u16string>>& strings) {
  // A block has 16 slots whether used or not, so a position must lie between 0 and 15; it is not
  // checked here. A position given twice keeps the later text, and one not given stays an empty
  // string.
  std::u16string slots[16];
  for (const auto& [position, text] : strings) slots[position] = text;
  std::vector<BYTE> out;
  for (const auto& text : slots) {
    // The count is in UTF-16 units, not bytes, low byte first, and no terminator follows the text.
    // "sixteen" becomes 7, 0 and then 14 bytes; an empty slot is just 0, 0.
    out.push_back(static_cast<BYTE>(text.size() & 0xFF));
    out.push_back(static_cast<BYTE>(text.size() >> 8));
    for (char16_t unit : text) {
      out.push_back(static_cast<BYTE>(unit & 0xFF));
      out.push_back(static_cast<BYTE>(unit >> 8));
    }
  }
  // The size is 32 bytes of counts plus two for each unit: a block with "sixteen" and "twenty-one"
  // takes 32 + 14 + 20 = 66 bytes.
  return out;
}

class ResourceTest : public ottest::MachineRootTest {
 protected:
  // Writes a module file into the machine root and loads it as data.
  HMODULE Load(const std::vector<BYTE>& bytes, LPCWSTR path = W("C:\\Res\\module.dll"),
               DWORD flags = LOAD_LIBRARY_AS_DATAFILE) {
    // The Win32 calls take the Windows path, while the file has to be created at the host path it
    // maps to.
    const std::string host = pal::MapPath(path);
    fs::create_directories(fs::path(host).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load below reads it. Opening it also empties an existing file, which lets a test
    // replace a module under the same path.
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    HMODULE module = LoadLibraryExW(path, nullptr, flags);
    // A fatal assertion cannot be used in a function that returns a value, so after a failed load
    // the test goes on with a null handle.
    EXPECT_NE(module, nullptr);
    m_loaded.push_back(module);
    return module;
  }
  void TearDown() override {
    // Each entry stands for one reference taken by Load, so each is given back once.
    for (HMODULE module : m_loaded) FreeLibrary(module);
  }

  static std::string Data(HMODULE module, HRSRC found) {
    // Resource bytes carry no terminator, so the length has to come from SizeofResource.
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(data, SizeofResource(module, found));
  }

  std::vector<HMODULE> m_loaded;
};

TEST_F(ResourceTest, FindsResourcesByIdNameAndTypeWithWin32Errors) {
  ResFileWriter writer;
  // Id 10 is the number behind RT_RCDATA, which the lookups below use.
  ASSERT_TRUE(writer.Add(ResKey::Id(10), ResKey::Id(7), kEnglishUs, Bytes("seven")));
  ASSERT_TRUE(writer.Add(ResKey::Id(10), ResKey::Name(u"Logo"), kEnglishUs, Bytes("named")));
  ASSERT_TRUE(writer.Add(ResKey::Name(u"custom"), ResKey::Id(300), kEnglishUs, Bytes("")));
  // Type, name and language together identify an entry. A second one with the same three is
  // refused and the first data stays, as the lookup of "seven" shows.
  EXPECT_FALSE(writer.Add(ResKey::Id(10), ResKey::Id(7), kEnglishUs, Bytes("again")));
  HMODULE module = Load(writer.Build());

  HRSRC seven = FindResourceW(module, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(Data(module, seven), "seven");
  // Both spellings must lead to the same entry, so the handles themselves are compared and not
  // only the data.
  EXPECT_EQ(FindResourceW(module, W("#7"), RT_RCDATA), seven) << "\"#7\" names the id 7";
  // Names and types compare without regard to case.
  HRSRC named = FindResourceW(module, W("LOGO"), RT_RCDATA);
  ASSERT_NE(named, nullptr);
  // This varies both keys at once: the name in another case, and the type as "#10" in place of
  // RT_RCDATA.
  EXPECT_EQ(FindResourceW(module, W("logo"), W("#10")), named);
  EXPECT_EQ(Data(module, named), "named");
  HRSRC empty = FindResourceW(module, MAKEINTRESOURCEW(300), W("Custom"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SizeofResource(module, empty), 0u);
  // An empty resource still gives a handle, so a caller can tell it from a failed load.
  EXPECT_NE(LoadResource(module, empty), nullptr);

  struct Miss {
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  };
  // The error tells which key failed. Type 10 exists, so the first two rows miss on the name; the
  // last two ask for types the file lacks, and there the type is reported although a name 7 exists
  // under type 10.
  const Miss misses[] = {
      {MAKEINTRESOURCEW(8), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {W("Other"), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEW(7), RT_BITMAP, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEW(7), W("nosuchtype"), ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Miss& miss : misses) {
    // Cleared in each round, so that the error left by the previous row cannot pass for this
    // one's.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module, miss.name, miss.type), nullptr);
    EXPECT_EQ(GetLastError(), miss.error);
  }
  // A handle of another resource or none at all is refused.
  SetLastError(0);
  EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(seven) + 1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SizeofResource(module, nullptr), 0u);
  // FreeResource returns FALSE for success, so the false result is the good one.
  EXPECT_FALSE(FreeResource(LoadResource(module, seven)));
}

// A shared library's image as the linker lays it out for a resource note:
// the file header, one note segment, and in it a note of another owner
// before the resource note.
std::vector<BYTE> ElfImageWithResources(const std::vector<BYTE>& resources) {
  std::vector<BYTE> notes;
  auto note = [&](std::string_view owner, Elf64_Word type, const std::vector<BYTE>& desc) {
    // The sizes in the note header leave out the padding, so a reader has to round them up itself
    // to find the next part.
    const Elf64_Nhdr head{static_cast<Elf64_Word>(owner.size()), static_cast<Elf64_Word>(desc.size()), type};
    const auto* raw = reinterpret_cast<const BYTE*>(&head);
    notes.insert(notes.end(), raw, raw + sizeof head);
    notes.insert(notes.end(), owner.begin(), owner.end());
    // Rounds up to a multiple of 4. The first note takes 12 + 4 + 8 = 24 bytes; the second one's
    // owner then ends at 24 + 12 + 6 = 42, and its content starts at 44.
    notes.resize((notes.size() + 3) & ~size_t{3});
    notes.insert(notes.end(), desc.begin(), desc.end());
    notes.resize((notes.size() + 3) & ~size_t{3});
  };
  // The explicit length 4 takes in the terminating zero, which a note's name size counts. This
  // note comes first, so a reader must step over it to reach the resources.
  note(std::string_view("GNU", 4), 3, {1, 2, 3, 4, 5, 6, 7, 8});
  // With empty resources the note is still written, with a content size of 0.
  note(std::string_view("OTRES", 6), 1, resources);

  Elf64_Ehdr file{};
  std::memcpy(file.e_ident, ELFMAG, SELFMAG);
  file.e_ident[EI_CLASS] = ELFCLASS64;
  file.e_ident[EI_DATA] = ELFDATA2LSB;
  file.e_ident[EI_VERSION] = EV_CURRENT;
  file.e_type = ET_DYN;
  file.e_machine = EM_X86_64;
  // The program headers follow the file header directly, which the assembly of the image below
  // must match.
  file.e_phoff = sizeof file;
  file.e_phentsize = sizeof(Elf64_Phdr);
  file.e_phnum = 2;
  Elf64_Phdr load{};
  // The other fields stay zero. The entry is there so that the note segment is not the first
  // program header.
  load.p_type = PT_LOAD;
  Elf64_Phdr segment{};
  segment.p_type = PT_NOTE;
  // The notes start after the file header and both program headers: 64 + 2 * 56 = 176. A further
  // program header would have to be counted here and in e_phnum.
  segment.p_offset = sizeof file + 2 * sizeof(Elf64_Phdr);
  segment.p_filesz = notes.size();
  std::vector<BYTE> image(reinterpret_cast<const BYTE*>(&file), reinterpret_cast<const BYTE*>(&file) + sizeof file);
  for (const Elf64_Phdr* header : {&load, &segment}) {
    const auto* raw = reinterpret_cast<const BYTE*>(header);
    image.insert(image.end(), raw, raw + sizeof *header);
  }
  image.insert(image.end(), notes.begin(), notes.end());
  return image;
}

TEST_F(ResourceTest, ASharedLibraryReadAsDataGivesItsResourceNote) {
  ResFileWriter writer;
  ASSERT_TRUE(writer.Add(ResKey::Id(10), ResKey::Id(7), kEnglishUs, Bytes("in the note")));
  const std::vector<BYTE> resources = writer.Build();
  const std::vector<BYTE> image = ElfImageWithResources(resources);

  HMODULE module = Load(image, W("C:\\Res\\plugin.dll"));
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Data(module, found), "in the note");

  // A library without the note has no resources.
  SetLastError(0);
  HMODULE bare = Load(ElfImageWithResources({}), W("C:\\Res\\bare.dll"));
  EXPECT_EQ(FindResourceW(bare, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);

  // Every prefix and every single-byte change of the image is read within
  // its bytes: the note is found whole or not at all.
  for (size_t size = 0; size < image.size(); ++size) {
    // The span ends at size although the whole image lies behind it, so a result reaching past the
    // cut shows up in the comparison below.
    const auto prefix = pal::res::ElfImageResources(std::span<const BYTE>(image.data(), size));
    if (prefix) {
      EXPECT_LE(prefix->data() + prefix->size(), image.data() + size);
    }
  }
  for (size_t at = 0; at < image.size(); ++at) {
    for (BYTE value : {BYTE{0}, BYTE{0x7F}, BYTE{0xFF}}) {
      // A fresh copy for each value keeps the change to a single byte. The result points into this
      // copy, so it is checked while the copy lives.
      std::vector<BYTE> changed = image;
      changed[at] = value;
      const auto notes = pal::res::ElfImageResources(changed);
      if (notes) {
        EXPECT_LE(notes->data() + notes->size(), changed.data() + changed.size());
      }
    }
  }
}

TEST_F(ResourceTest, ModulesWithoutResourcesAnswerDataNotFound) {
  // Loading such a file as data succeeds, as Load expects; it is the lookup that fails.
  HMODULE plain = Load(Bytes("not a resource file"));
  SetLastError(0);
  EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  SetLastError(0);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  // The buffer starts with a character in it, so the zero found afterwards must have been written
  // by the failing call.
  WCHAR buffer[8] = {u'x'};
  EXPECT_EQ(LoadStringW(plain, 1, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(ResourceTest, CorruptFilesAreRefusedNotRead) {
  ResFileWriter writer;
  // Type 6 is RT_STRING. Block 1 holds the ids 0 to 15, so position 1 is string id 1.
  writer.Add(ResKey::Id(6), ResKey::Id(1), kEnglishUs, StringBlock({{1, u"one"}}));
  writer.Add(ResKey::Name(u"T"), ResKey::Name(u"N"), kEnglishUs, Bytes("data"));
  const std::vector<BYTE> good = writer.Build();
  ASSERT_TRUE(ResFileView::Open(good));
  // Every cut and every single changed byte of the head either still reads
  // within the file or is refused.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(ResFileView::Open(std::span(good.data(), size))) << "cut at " << size;
  for (size_t at = 0; at < 100 && at < good.size(); ++at) {
    std::vector<BYTE> bad = good;
    // The exclusive or with a nonzero value changes the byte whatever it was: 0x00 becomes 0xA5
    // and 0xFF becomes 0x5A.
    bad[at] ^= 0xA5;
    // Either outcome is accepted, since a changed byte may leave a readable file; what counts is
    // that the data of the entries ends within it.
    if (auto view = ResFileView::Open(bad)) {
      for (size_t i = 0; i < view->Count(); ++i) {
        const auto data = view->DataOf(view->Entry(i));
        EXPECT_LE(data.data() + data.size(), bad.data() + bad.size());
      }
    }
  }
  // A string block that claims more than it holds yields no string.
  ResFileWriter shortBlock;
  // Slot 0 is empty, and slot 1 claims 50 units, which is 100 bytes, while only 2 bytes follow.
  shortBlock.Add(ResKey::Id(6), ResKey::Id(1), kEnglishUs, {0, 0, 50, 0, 'a', 0});
  HMODULE module = Load(shortBlock.Build());
  WCHAR buffer[8];
  EXPECT_EQ(LoadStringW(module, 1, buffer, 8), 0);
}

TEST_F(ResourceTest, LoadStringReadsCountedStringBlocks) {
  ResFileWriter writer;
  // Block 2 holds ids 16 to 31; block 4096 the last ids.
  writer.Add(ResKey::Id(6), ResKey::Id(2), kEnglishUs, StringBlock({{0, u"sixteen"}, {5, u"twenty-one"}}));
  // Block n starts at id (n - 1) * 16, so block 4096 covers 65520 to 65535 and position 15 is id
  // 65535.
  writer.Add(ResKey::Id(6), ResKey::Id(4096), kEnglishUs, StringBlock({{15, u"last"}}));
  HMODULE module = Load(writer.Build());

  WCHAR buffer[32];
  EXPECT_EQ(LoadStringW(module, 16, buffer, 32), 7);
  EXPECT_EQ(WString(buffer), W("sixteen"));
  // Id 21 is found in block 21 / 16 + 1 = 2 at position 21 % 16 = 5.
  EXPECT_EQ(LoadStringW(module, 21, buffer, 32), 10);
  EXPECT_EQ(WString(buffer), W("twenty-one"));
  EXPECT_EQ(LoadStringW(module, 65535, buffer, 32), 4);
  EXPECT_EQ(WString(buffer), W("last"));
  // Only the low 16 bits of the id count.
  EXPECT_EQ(LoadStringW(module, 0x10010, buffer, 32), 7);
  // Cut to the buffer and terminated.
  EXPECT_EQ(LoadStringW(module, 21, buffer, 5), 4);
  // Five units of room hold four characters and the terminator, and the result counts only the
  // four.
  EXPECT_EQ(WString(buffer), W("twen"));
  // An empty slot and an absent block both give 0.
  SetLastError(0);
  // Block 2 exists, but its slot 1 has the count 0; the error is the same as for a missing name.
  EXPECT_EQ(LoadStringW(module, 17, buffer, 32), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // Id 100 belongs to block 100 / 16 + 1 = 7, which the file does not have.
  EXPECT_EQ(LoadStringW(module, 100, buffer, 32), 0);
  EXPECT_EQ(LoadStringW(module, 16, nullptr, 32), 0);

  // With no buffer size the answer is a read-only pointer into the module.
  const WCHAR* inPlace = nullptr;
  // With size 0 the buffer argument is really the address of a pointer, which the call fills in.
  // The result is the full length, not cut.
  EXPECT_EQ(LoadStringW(module, 21, reinterpret_cast<LPWSTR>(&inPlace), 0), 10);
  ASSERT_NE(inPlace, nullptr);
  // The length must be passed along, because in the block the next slot's count follows the text
  // instead of a terminator.
  EXPECT_EQ(WString(inPlace, 10), W("twenty-one"));
  // The pointer has to lie within the module's own bytes, which shows that the text was not
  // copied. It is therefore good only while the module stays loaded.
  const auto image = pal::ModuleDataImage(module);
  EXPECT_GE(reinterpret_cast<const BYTE*>(inPlace), image.data());
  EXPECT_LT(reinterpret_cast<const BYTE*>(inPlace), image.data() + image.size());
}

TEST_F(ResourceTest, LanguagesFollowTheUserInterfaceLanguage) {
  ResFileWriter writer;
  writer.Add(ResKey::Id(10), ResKey::Id(1), kEnglishUs, Bytes("english"));
  writer.Add(ResKey::Id(10), ResKey::Id(1), kGerman, Bytes("deutsch"));
  writer.Add(ResKey::Id(10), ResKey::Id(2), kGerman, Bytes("nur deutsch"));
  writer.Add(ResKey::Id(10), ResKey::Id(3), 0, Bytes("neutral"));
  HMODULE module = Load(writer.Build());

  // A fresh machine speaks English (United States).
  EXPECT_EQ(Data(module, FindResourceW(module, MAKEINTRESOURCEW(1), RT_RCDATA)), "english");
  // A resource in another language only is still found.
  EXPECT_EQ(Data(module, FindResourceW(module, MAKEINTRESOURCEW(2), RT_RCDATA)), "nur deutsch");
  EXPECT_EQ(Data(module, FindResourceW(module, MAKEINTRESOURCEW(3), RT_RCDATA)), "neutral");

  EXPECT_EQ(Data(module, FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(1), kGerman)), "deutsch");
  // Language 0 leaves the choice to the user interface language, so the English entry wins over
  // the German one.
  EXPECT_EQ(Data(module, FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(1), 0)), "english");
  SetLastError(0);
  // Naming a language asks for exactly that one: resource 3 exists as neutral only, and the search
  // does not fall back to it.
  EXPECT_EQ(FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(3), kGerman), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);

  // A German user interface prefers the German text.
  HKEY desktop = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Control Panel\\Desktop"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &desktop, nullptr),
            ERROR_SUCCESS);
  // A REG_MULTI_SZ list ends with an empty string. The written zero ends "de-DE" and the literal's
  // own zero ends the list; sizeof takes in both.
  const WCHAR languages[] = W("de-DE\0");
  ASSERT_EQ(RegSetValueExW(desktop, W("PreferredUILanguages"), 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(languages), sizeof languages),
            ERROR_SUCCESS);
  RegCloseKey(desktop);
  // Checked first, so that a setting which did not take effect is not mistaken for a wrong lookup.
  ASSERT_EQ(GetUserDefaultUILanguage(), kGerman);
  // The module was loaded and searched while the language was still English, so the choice must be
  // made at lookup and not kept from before.
  EXPECT_EQ(Data(module, FindResourceW(module, MAKEINTRESOURCEW(1), RT_RCDATA)), "deutsch");
  EXPECT_EQ(Data(module, FindResourceW(module, MAKEINTRESOURCEW(3), RT_RCDATA)), "neutral");
}

// Files in the writer's order are searched by halves; a file whose entries
// are in another order is read entry by entry, with the same answers.
TEST_F(ResourceTest, EntriesInAnyOrderAreFound) {
  ResFileWriter writer;
  for (WORD id = 1; id <= 40; ++id)
    writer.Add(ResKey::Id(10), ResKey::Id(id), kEnglishUs, Bytes("id" + std::to_string(id)));
  // From here on entries are added out of order, names after ids and "B" before "AB". Build has to
  // sort them for the Ordered check below to hold.
  writer.Add(ResKey::Id(10), ResKey::Name(u"Logo"), kEnglishUs, Bytes("logo"));
  writer.Add(ResKey::Id(10), ResKey::Id(7), kGerman, Bytes("sieben"));
  writer.Add(ResKey::Name(u"CUSTOM"), ResKey::Name(u"B"), kEnglishUs, Bytes("b"));
  writer.Add(ResKey::Name(u"CUSTOM"), ResKey::Name(u"AB"), kEnglishUs, Bytes("ab"));
  // This type differs from CUSTOM by one letter at the end, so a comparison that stops at the
  // shorter name would mix the two up.
  writer.Add(ResKey::Name(u"CUSTOMS"), ResKey::Id(3), kEnglishUs, Bytes("customs"));
  const std::vector<BYTE> ordered = writer.Build();
  ASSERT_TRUE(ResFileView::Open(ordered)->Ordered());
  // The first and the last entries swapped.
  std::vector<BYTE> unordered = ordered;
  const size_t count = ResFileView::Open(ordered)->Count();
  const size_t entries = sizeof(pal::res::ResFileHeader);
  constexpr size_t kEntry = sizeof(pal::res::ResFileEntry);
  // Only the table entries trade places; the data stays where it was. The table starts right after
  // the file header, and the last entry is at index count - 1.
  std::swap_ranges(unordered.begin() + entries, unordered.begin() + entries + kEntry,
                   unordered.begin() + entries + (count - 1) * kEntry);
  ASSERT_FALSE(ResFileView::Open(unordered)->Ordered());

  // The two files need paths of their own, as the first module is still loaded when the second one
  // is.
  const std::pair<const std::vector<BYTE>*, LPCWSTR> files[] = {{&ordered, W("C:\\Res\\ordered.dll")},
                                                                {&unordered, W("C:\\Res\\unordered.dll")}};
  for (const auto& [bytes, path] : files) {
    SCOPED_TRACE(bytes == &ordered ? "ordered" : "unordered");
    HMODULE module = Load(*bytes, path);
    for (WORD id = 1; id <= 40; ++id)
      EXPECT_EQ(Data(module, FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA)), "id" + std::to_string(id));
    EXPECT_EQ(Data(module, FindResourceW(module, W("logo"), RT_RCDATA)), "logo");
    EXPECT_EQ(Data(module, FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(7), kGerman)), "sieben");
    EXPECT_EQ(Data(module, FindResourceW(module, W("ab"), W("Custom"))), "ab");
    EXPECT_EQ(Data(module, FindResourceW(module, W("b"), W("custom"))), "b");
    EXPECT_EQ(Data(module, FindResourceW(module, MAKEINTRESOURCEW(3), W("customs"))), "customs");
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(41), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // "A" and, below, "custo" are only the beginnings of stored names and must not match.
    EXPECT_EQ(FindResourceW(module, W("A"), W("custom")), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), W("custo")), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
}

// The resources read at a module's first use are kept only while it stays
// loaded: a module loaded again from a changed file answers from the new file.
TEST_F(ResourceTest, ResourcesAreReadAgainWhenTheModuleIsLoadedAgain) {
  ResFileWriter before;
  before.Add(ResKey::Id(6), ResKey::Id(1), kEnglishUs, StringBlock({{3, u"before"}}));
  HMODULE module = Load(before.Build());
  // A second load of the same path gives the same handle and one more reference. It does not go
  // through Load, so the test has to free it itself.
  HMODULE shared = LoadLibraryExW(W("C:\\Res\\module.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_EQ(shared, module);
  WCHAR buffer[16];
  EXPECT_EQ(LoadStringW(module, 3, buffer, 16), 6);
  EXPECT_EQ(WString(buffer), W("before"));
  EXPECT_EQ(LoadStringW(shared, 3, buffer, 16), 6);
  ASSERT_TRUE(FreeLibrary(shared));
  // Only this second call gives back the last reference; after the first one the module is still
  // loaded.
  ASSERT_TRUE(FreeLibrary(module));
  // Both references are gone, so TearDown must not free the old handle again.
  m_loaded.clear();
  SetLastError(0);
  EXPECT_EQ(LoadStringW(module, 3, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  ResFileWriter after;
  after.Add(ResKey::Id(6), ResKey::Id(1), kEnglishUs, StringBlock({{3, u"after"}, {4, u"more"}}));
  module = Load(after.Build());
  EXPECT_EQ(LoadStringW(module, 3, buffer, 16), 5);
  EXPECT_EQ(WString(buffer), W("after"));
  // Id 4 was an empty slot in the first file, so its text can only come from the new one.
  EXPECT_EQ(LoadStringW(module, 4, buffer, 16), 4);
}

TEST_F(ResourceTest, ResourceOnlyModulesLoadedWithoutTheirCode) {
  ResFileWriter writer;
  writer.Add(ResKey::Id(6), ResKey::Id(1), kEnglishUs, StringBlock({{3, u"three"}}));
  // The flags the resource modules of the framework are loaded with.
  HMODULE module =
      Load(writer.Build(), W("C:\\Res\\strings.dll"), DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  WCHAR buffer[16];
  // Without the data file flag the module still loads and serves its strings, though the file
  // holds only resources and no code.
  EXPECT_EQ(LoadStringW(module, 3, buffer, 16), 5);
  HMODULE image = Load(writer.Build(), W("C:\\Res\\image.dll"), LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  EXPECT_EQ(LoadStringW(image, 3, buffer, 16), 5);
}

TEST(DialogTemplateTest, RoundTripsEveryField) {
  pal::dlg::DialogTemplate dialog;
  dialog.helpId = 77;
  dialog.exStyle = 0x10000;
  // The bit 0x40 in this value is DS_SETFONT, which makes the font fields set below part of the
  // template.
  dialog.style = 0x80C800C0u;
  // A negative position checks that the 16-bit coordinates are read back with their sign.
  dialog.x = -5;
  dialog.y = 6;
  dialog.cx = 300;
  dialog.cy = 200;
  dialog.menu = pal::dlg::SzOrOrd::Ordinal(12);
  dialog.windowClass = pal::dlg::SzOrOrd::Text(u"MyClass");
  dialog.title = u"Caption";
  dialog.pointSize = 9;
  dialog.weight = 400;
  dialog.italic = 1;
  dialog.charset = 1;
  dialog.typeface = u"MS Shell Dlg";
  pal::dlg::DialogItem text;
  text.id = 2001;
  text.style = 0x50020000;
  text.windowClass = pal::dlg::SzOrOrd::Ordinal(pal::dlg::kClassStatic);
  text.title = pal::dlg::SzOrOrd::Text(u"Paper size:");
  text.x = 7;
  text.cx = 50;
  text.cy = 8;
  pal::dlg::DialogItem custom;
  // The extended format has 32-bit item ids; this one would not survive being cut to 16 bits.
  custom.id = 0xFFFFFFFFu;
  custom.windowClass = pal::dlg::SzOrOrd::Text(u"msctls_updown32");
  custom.creationData = {1, 2, 3};
  dialog.items = {text, custom};

  const std::vector<BYTE> bytes = pal::dlg::WriteDialogTemplateEx(dialog);
  // 26 bytes is the fixed start of an extended template: 2 + 2 + 4 + 4 + 4 for version, signature,
  // help id and styles, 2 for the item count and 8 for the position and size. It also keeps the
  // byte checks below in range.
  ASSERT_GE(bytes.size(), 26u);
  EXPECT_EQ(bytes[0], 1);  // dlgVer
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[3], 0xFF);  // signature
  EXPECT_EQ(bytes[16], 2);    // cDlgItems
  const auto read = pal::dlg::ReadDialogTemplateEx(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, dialog);
  ASSERT_NE(read->FindItem(2001), nullptr);
  EXPECT_EQ(read->FindItem(2001)->title.text, u"Paper size:");
  // Without DS_SETFONT there are no font fields.
  dialog.style = 0x80000000u;
  // The font fields must be cleared as well: they are not written without the style bit, so the
  // template read back would differ from one that still had them.
  dialog.pointSize = 0;
  dialog.weight = 0;
  dialog.italic = 0;
  dialog.charset = 0;
  dialog.typeface.clear();
  EXPECT_EQ(*pal::dlg::ReadDialogTemplateEx(pal::dlg::WriteDialogTemplateEx(dialog)), dialog);
  // A template cut anywhere is refused.
  for (size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(pal::dlg::ReadDialogTemplateEx(std::span(bytes.data(), size))) << size;
}

}  // namespace
