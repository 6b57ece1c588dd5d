// The resource compiler and the stand-in's resource functions together:
// every kind of resource a script can hold is compiled, loaded as a data
// module and read back in its Win32 layout.

#include "tools/otrc/RcCompiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pal/user32/dlgtemplate.h"
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include <windows.h>
#include <winver.h>
#include "pf/common/LittleEndian.h"
#include "tests/support/MachineRoot.h"

namespace fs = std::filesystem;

namespace {

// Takes resource scripts through the whole chain: a test writes a script and its data files into a
// folder under the machine root, compiles the script, stores the module as C:\Modules\test.dll,
// loads it as data and compares what the Win32 resource calls return. Files that a script names
// must be written before it is compiled. Scripts share one file name and modules share one path,
// so a later compile or load replaces the earlier file; the version functions, which take a path,
// therefore see the module stored last. Scripts that should fail go through the error helper
// instead and are judged by their message.
class RcCompilerTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    m_folder = m_root.Path() + "/rcsource";
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    // Handles stay open until the test ends, so a test can load several modules and read from them
    // without freeing any itself.
    for (HMODULE module : m_loaded) FreeLibrary(module);
  }

  // The name may contain subfolders, as in "art/pic.bmp", so the parent folder is made first.
  // Binary mode and the explicit length keep zero bytes and line ends as given. The stream is a
  // temporary that closes at the end of its statement, so the file is complete before the path is
  // returned.
  std::string Write(const std::string& name, std::string_view content) {
    const std::string path = m_folder + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
  }

  // The fixed name test.rc is what the error tests look for in messages, and includes and data
  // files are named relative to its folder.
  otrc::CompileResult Compile(std::string_view script, const otrc::CompileOptions& options = {}) {
    return otrc::CompileResourceScript(Write("test.rc", script), options);
  }

  // The message of the compile error; empty when the script compiles.
  std::string Error(std::string_view script) {
    // The compiled result is dropped here. A script that compiles by mistake yields an empty
    // message, so a later search for the expected text fails and the test reports it.
    try {
      Compile(script);
    } catch (const otrc::RcError& error) {
      return error.what();
    }
    return {};
  }

  HMODULE Load(const otrc::CompileResult& result) {
    // The Win32 path is mapped to a host path because the file is written with standard C++
    // streams but loaded through the Win32 call.
    const std::string host = pal::MapPath(W("C:\\Modules\\test.dll"));
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(result.module.data()), static_cast<std::streamsize>(result.module.size()));
    HMODULE module = LoadLibraryExW(W("C:\\Modules\\test.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // EXPECT rather than ASSERT: a fatal assertion contains a plain return, which does not compile
    // in a function that returns a value.
    EXPECT_NE(module, nullptr);
    m_loaded.push_back(module);
    return module;
  }

  // Returns a copy of the bytes, so the result does not depend on the module staying loaded. An
  // absent resource gives an empty vector, the same as one of zero length, so comparisons should
  // expect at least one byte.
  static std::vector<BYTE> Resource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
  }

  static WString String(HMODULE module, UINT id) {
    WCHAR buffer[512];
    // LoadStringW returns the count of characters copied, without the terminator, and 0 for an id
    // that has no string. Building the result from that count turns an absent string into an empty
    // one. Text beyond 511 characters would be cut.
    const int length = LoadStringW(module, id, buffer, 512);
    return WString(buffer, static_cast<size_t>(length));
  }

  std::string m_folder;
  std::vector<HMODULE> m_loaded;
};

// A 2 x 2 bitmap of 24 bits per pixel as a .bmp file.
std::string BitmapFile() {
  std::string file = "BM";
  // Appends the low `size` bytes of the value, lowest byte first, whatever the byte order of the
  // host: put(70, 4) adds 46 00 00 00 in hex.
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // 14 bytes of file header, 40 of information header and 16 of pixels make 70.
  put(14 + 40 + 16, 4);  // file size
  put(0, 4);
  // The pixels follow both headers directly, at offset 54.
  put(14 + 40, 4);  // bits offset
  put(40, 4);       // BITMAPINFOHEADER
  put(2, 4);
  put(2, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  // Rows are padded to 4 bytes: two pixels take 6 bytes and fill 8, so two rows take 16.
  put(16, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // The length is passed because the data starts with a zero byte, at which the constructor would
  // otherwise stop. Pixels are stored blue, green, red, and the two bytes closing each row are
  // padding.
  file += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00\xFF\x00\x00\x00\x00\x00\x00\x00", 16);
  return file;
}

// An icon file of two images.
std::string IconFile() {
  std::string file;
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // The directory header is three 16-bit words: reserved, type 1 for icons, and the image count.
  put(0, 2);
  put(1, 2);
  put(2, 2);
  const std::string first = "first image";
  const std::string second = "second";
  // Width, height, colour count and a reserved byte, then planes and bits per pixel. With the
  // 4-byte size and 4-byte offset that follow, an entry takes 16 bytes.
  put(16, 1), put(16, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2);
  // The first image starts after the 6-byte header and two 16-byte entries, at offset 38. It is 11
  // bytes long, so the second starts at 49. The images are plain text, which makes them easy to
  // recognise when read back.
  put(static_cast<uint32_t>(first.size()), 4), put(6 + 32, 4);
  put(32, 1), put(32, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2);
  put(static_cast<uint32_t>(second.size()), 4), put(static_cast<uint32_t>(6 + 32 + first.size()), 4);
  return file + first + second;
}

TEST_F(RcCompilerTest, StringTablesRoundTripThroughLoadString) {
  Write("ids.h",
        "#pragma once\n"
        "#define IDS_FIRST 100\n"
        "#define IDS_SECOND (IDS_FIRST + 1)\n"
        "#define IDS_HIGH 65535\n");
  // The script mixes the accepted spellings: a comma after the id or none, BEGIN/END or braces,
  // doubled quotes and escapes inside a string, and adjacent literals that join into one. The id
  // 65535 is the highest a 16-bit string id can have.
  const auto result = Compile(
      "#include \"ids.h\"\n"
      "#include \"ids.h\"  // once only\n"
      "STRINGTABLE\n"
      "BEGIN\n"
      "    IDS_FIRST, \"Paper size\"\n"
      "    IDS_SECOND \"Tab\\tand \"\"quotes\"\" and \\x41\"\n"
      "    IDS_HIGH, L\"Wide \\x263A\" \" joined\"\n"
      "    7 \"Gr\xC3\xBC\xC3\x9F""e\"\n"
      "    8 \"\"\n"
      "END\n"
      "STRINGTABLE { 200, \"second table\" }\n");
  HMODULE module = Load(result);
  EXPECT_EQ(String(module, 100), W("Paper size"));
  EXPECT_EQ(String(module, 101), W("Tab\tand \"quotes\" and A"));
  EXPECT_EQ(String(module, 65535), WString(W("Wide ")) + WCHAR(0x263A) + W(" joined"));
  // The script holds these letters as UTF-8 pairs, C3 BC and C3 9F, which must become the single
  // UTF-16 units FC and DF.
  EXPECT_EQ(String(module, 7), WString(W("Gr")) + WCHAR(0xFC) + WCHAR(0xDF) + W("e"));
  EXPECT_EQ(String(module, 8), W("")) << "an empty string is no string";
  // Id 102 is in the same block as 100 and 101 but was not defined, so its slot holds a zero
  // count.
  EXPECT_EQ(String(module, 102), W(""));
  EXPECT_EQ(String(module, 200), W("second table"));
  // Block 7 (ids 96 to 111) holds 16 counted strings.
  const auto block = Resource(module, MAKEINTRESOURCEW(7), RT_STRING);
  // A string is stored as a 16-bit count and its UTF-16 units, without a terminator. Ids 96 to 99
  // are empty (4 x 2 bytes), id 100 has 10 characters (22 bytes) and id 101 has 22 (46 bytes),
  // which gives 76. The ten empty slots after them add 20, so the block has 96 bytes.
  size_t expected = 0;
  for (const WString text : {W(""), W(""), W(""), W(""), W("Paper size"), W("Tab\tand \"quotes\" and A")})
    expected += 2 + text.size() * 2;
  EXPECT_EQ(block.size(), expected + 10 * 2);
  // The dependency is compared in canonical form, so the search needs the path resolved the same
  // way.
  EXPECT_NE(std::find(result.dependencies.begin(), result.dependencies.end(),
                      fs::weakly_canonical(m_folder + "/ids.h").string()),
            result.dependencies.end());
}

TEST_F(RcCompilerTest, LanguagesKeepTheirOwnStrings) {
  // Id 1 is defined three times without a duplicate error because the language is part of a
  // string's identity. The first two tables take theirs from the LANGUAGE statement before them,
  // the third from its own option.
  HMODULE module = Load(Compile(
      "#include <windows.h>\n"
      "LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\n"
      "STRINGTABLE BEGIN 1 \"Papier\" END\n"
      "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
      "STRINGTABLE BEGIN 1 \"Paper\" END\n"
      "STRINGTABLE LANGUAGE LANG_FRENCH, SUBLANG_FRENCH BEGIN 1 \"Papier (fr)\" END\n"));
  EXPECT_EQ(String(module, 1), W("Paper"));
  // Strings are found by block: id 1 lies in block 1, which covers ids 0 to 15. A language id is
  // the sublanguage shifted left by 10 bits plus the primary language, so German is 0x400 + 0x07
  // and French 0x400 + 0x0C.
  HRSRC german = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1), 0x0407);
  HRSRC french = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(1), 0x040C);
  EXPECT_NE(german, nullptr);
  EXPECT_NE(french, nullptr);
}

TEST_F(RcCompilerTest, DialogsBecomeDlgTemplateEx) {
  Write("dlg.h", "#define IDD_BASIC 1001\n#define IDC_PAPER 2002\n#define IDC_SPIN 2003\n");
  // The controls cover the different argument orders: text first, id first for COMBOBOX and
  // EDITTEXT, the general CONTROL form, and ICON without a size. The system headers supply the
  // style names and UPDOWN_CLASS.
  HMODULE module = Load(Compile(
      "#include <windows.h>\n"
      "#include <commctrl.h>\n"
      "#include \"dlg.h\"\n"
      "IDD_BASIC DIALOGEX 0, 0, 252, 218\n"
      "STYLE DS_SETFONT | DS_CONTROL | WS_CHILD\n"
      "CAPTION \"Basic\"\n"
      "FONT 8, \"MS Shell Dlg\", 400, 0, 0x1\n"
      "BEGIN\n"
      "    GROUPBOX        \"Paper\", 2001, 7, 7, 238, 90\n"
      "    LTEXT           \"&Paper size:\", IDC_PAPER, 14, 20, 80, 8\n"
      "    COMBOBOX        2004, 100, 18, 138, 120, CBS_DROPDOWNLIST | WS_VSCROLL\n"
      "    EDITTEXT        2005, 100, 40, 40, 14, ES_NUMBER | NOT WS_BORDER, WS_EX_CLIENTEDGE\n"
      "    CONTROL         \"\", IDC_SPIN, UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 140, 40, 10, 14\n"
      "    CONTROL         \"Collate\", 2006, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 60, 80, 10\n"
      "    AUTOCHECKBOX    \"Duplex\", 2007, 14, 74, 80, 10\n"
      "    PUSHBUTTON      \"Details...\", 2008, 180, 74, 50, 14, NOT WS_TABSTOP\n"
      "    ICON            24010, IDC_STATIC, 200, 20\n"
      "END\n"));
  const auto bytes = Resource(module, MAKEINTRESOURCEW(1001), RT_DIALOG);
  const auto dialog = pal::dlg::ReadDialogTemplateEx(bytes);
  // Fatal, because the checks below dereference the parsed template.
  ASSERT_TRUE(dialog);
  // 0x40 is DS_SETFONT and 0x0400 is DS_CONTROL. The STYLE statement does not name WS_CAPTION; it
  // is added by the CAPTION statement.
  EXPECT_EQ(dialog->style, static_cast<DWORD>(0x40 | 0x0400 | WS_CHILD | WS_CAPTION));
  EXPECT_EQ(dialog->cx, 252);
  EXPECT_EQ(dialog->cy, 218);
  EXPECT_EQ(dialog->title, u"Basic");
  EXPECT_EQ(dialog->pointSize, 8);
  EXPECT_EQ(dialog->weight, 400);
  EXPECT_EQ(dialog->charset, 1);
  EXPECT_EQ(dialog->typeface, u"MS Shell Dlg");
  ASSERT_EQ(dialog->items.size(), 9u);

  const auto* group = dialog->FindItem(2001);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->windowClass, pal::dlg::SzOrOrd::Ordinal(pal::dlg::kClassButton));
  // 0x7 is BS_GROUPBOX. The script gives this control no style, so the value is purely the
  // statement's default.
  EXPECT_EQ(group->style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | 0x7));
  const auto* label = dialog->FindItem(2002);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->title.text, u"&Paper size:");
  EXPECT_EQ(label->windowClass, pal::dlg::SzOrOrd::Ordinal(pal::dlg::kClassStatic));
  EXPECT_EQ(label->style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_GROUP));
  EXPECT_EQ(label->x, 14);
  EXPECT_EQ(label->y, 20);
  EXPECT_EQ(label->cx, 80);
  EXPECT_EQ(label->cy, 8);
  const auto* combo = dialog->FindItem(2004);
  ASSERT_NE(combo, nullptr);
  // The script's styles are added to the defaults: CBS_DROPDOWNLIST (0x3) and WS_VSCROLL join
  // WS_CHILD, WS_VISIBLE and WS_TABSTOP.
  EXPECT_EQ(combo->style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x3 | WS_VSCROLL));
  EXPECT_TRUE(combo->title.IsEmpty());
  const auto* edit = dialog->FindItem(2005);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x2000)) << "NOT removes WS_BORDER";
  EXPECT_EQ(edit->exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
  const auto* spin = dialog->FindItem(2003);
  ASSERT_NE(spin, nullptr);
  // UPDOWN_CLASS expands to a string that is not one of the predefined classes with an ordinal, so
  // the class is kept as text.
  EXPECT_EQ(spin->windowClass, pal::dlg::SzOrOrd::Text(u"msctls_updown32"));
  // UDS_SETBUDDYINT is 0x2 and UDS_ALIGNRIGHT is 0x4. WS_CHILD and WS_VISIBLE are added to a
  // CONTROL statement as well, though the script names neither.
  EXPECT_EQ(spin->style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | 0x2 | 0x4));
  const auto* collate = dialog->FindItem(2006);
  ASSERT_NE(collate, nullptr);
  EXPECT_EQ(collate->windowClass, pal::dlg::SzOrOrd::Ordinal(pal::dlg::kClassButton)) << "\"Button\" is an ordinal";
  const auto* button = dialog->FindItem(2008);
  ASSERT_NE(button, nullptr);
  // WS_TABSTOP is a default of PUSHBUTTON, and "NOT WS_TABSTOP" takes it away again.
  EXPECT_EQ(button->style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
  // IDC_STATIC is -1, and the extended template stores control ids in 32 bits, so the lookup uses
  // 0xFFFFFFFF rather than 0xFFFF.
  const auto* icon = dialog->FindItem(0xFFFFFFFFu);
  ASSERT_NE(icon, nullptr);
  // The ICON text is a number here, so it is stored as the ordinal of an icon resource and not as
  // the string "24010".
  EXPECT_EQ(icon->title, pal::dlg::SzOrOrd::Ordinal(24010));
  EXPECT_EQ(icon->style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | 0x3));
  // Items start on DWORD boundaries: re-writing the read template gives the
  // same bytes.
  EXPECT_EQ(pal::dlg::WriteDialogTemplateEx(*dialog), bytes);
}

TEST_F(RcCompilerTest, BitmapsIconsAndDataRoundTrip) {
  Write("art/pic.bmp", BitmapFile());
  Write("art/app.ico", IconFile());
  Write("blob.bin", std::string("\x01\x02\x00\x03", 4));
  // The first bitmap path reaches the script as "art\\pic.bmp", an escaped backslash, and must
  // find the same file as the forward slash below it. DISCARDABLE is accepted and has no effect on
  // the bytes compared here.
  HMODULE module = Load(Compile(
      "24010 BITMAP \"art\\\\pic.bmp\"\n"
      "LOGO BITMAP DISCARDABLE \"art/pic.bmp\"\n"
      "1 ICON \"art/app.ico\"\n"
      "5 RCDATA \"blob.bin\"\n"
      "6 RCDATA BEGIN 1, 0x203, 0x04050607L, \"ab\", L\"c\" END\n"
      "Paper PAPERINFO { 0x10 }\n"
      "7 300 \"blob.bin\"\n"));
  const std::string file = BitmapFile();
  const auto bitmap = Resource(module, MAKEINTRESOURCEW(24010), RT_BITMAP);
  EXPECT_EQ(std::string(bitmap.begin(), bitmap.end()), file.substr(14)) << "a DIB without its file header";
  ASSERT_GE(bitmap.size(), 40u);
  EXPECT_EQ(bitmap[0], 40);  // biSize
  // The script defines LOGO in capitals; resource names are matched without regard to case.
  EXPECT_EQ(Resource(module, W("logo"), RT_BITMAP), bitmap);

  const auto group = Resource(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  // A group has the 6-byte header of the icon file, but its entries take 14 bytes instead of 16:
  // the 4-byte file offset gives way to a 2-byte resource id.
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(group[4], 2);  // image count
  // The id is at offset 12 of an entry, and the second entry begins at 6 + 14 = 20. The ids are
  // read from the group because the compiler chooses them.
  const WORD firstId = Otpf::ReadLe16(&group[6 + 12]);
  const WORD secondId = Otpf::ReadLe16(&group[20 + 12]);
  EXPECT_EQ(group[6], 16);       // width of the first image
  EXPECT_EQ(group[6 + 8], 11);   // its size in bytes
  const auto first = Resource(module, MAKEINTRESOURCEW(firstId), RT_ICON);
  const auto second = Resource(module, MAKEINTRESOURCEW(secondId), RT_ICON);
  EXPECT_EQ(std::string(first.begin(), first.end()), "first image");
  EXPECT_EQ(std::string(second.begin(), second.end()), "second");

  EXPECT_EQ(Resource(module, MAKEINTRESOURCEW(5), RT_RCDATA), (std::vector<BYTE>{1, 2, 0, 3}));
  // 1 and 0x203 take two bytes each, low byte first; the L suffix makes 0x04050607 four bytes.
  // "ab" adds its two characters and L"c" one UTF-16 unit, with no terminator after either, for 12
  // bytes in total.
  EXPECT_EQ(Resource(module, MAKEINTRESOURCEW(6), RT_RCDATA),
            (std::vector<BYTE>{1, 0, 3, 2, 7, 6, 5, 4, 'a', 'b', 'c', 0}));
  EXPECT_EQ(Resource(module, W("PAPER"), W("paperinfo")), (std::vector<BYTE>{0x10, 0}));
  EXPECT_EQ(Resource(module, MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(300)), (std::vector<BYTE>{1, 2, 0, 3}));
}

TEST_F(RcCompilerTest, VersionInfoIsWalkedByTheVersionFunctions) {
  // The layout itself: the fixed information, then one text value whose
  // key and value each start on a 4-byte boundary.
  HMODULE plain = Load(Compile("1 VERSIONINFO BEGIN VALUE \"A\", \"b\" END\n"));
  const std::vector<BYTE> small = Resource(plain, MAKEINTRESOURCEW(1), RT_VERSION);
  // Three header words (6 bytes) and the key VS_VERSION_INFO with its terminator (32) end at 38
  // and are padded to 40. The fixed information adds 52 and the value "A" 16: 40 + 52 + 16 = 108.
  ASSERT_EQ(small.size(), 108u);
  EXPECT_EQ(Otpf::ReadLe16(small.data()), 108);
  EXPECT_EQ(small[2], 52) << "the fixed information's size";
  // The signature 0xFEEF04BD, low byte first, opens the fixed information.
  EXPECT_EQ(std::vector<BYTE>(small.begin() + 40, small.begin() + 44), (std::vector<BYTE>{0xBD, 0x04, 0xEF, 0xFE}));
  // The words are length 16, value length 2 and type 1 for text. The value length counts
  // characters with the terminator, not bytes. The key ends at offset 10, so two zero bytes bring
  // the value to offset 12.
  EXPECT_EQ(std::vector<BYTE>(small.begin() + 92, small.end()),
            (std::vector<BYTE>{16, 0, 2, 0, 1, 0, 'A', 0, 0, 0, 0, 0, 'b', 0, 0, 0}));

  Load(Compile(
      "1 VERSIONINFO\n"
      "FILEVERSION 6,9,4,1\n"
      "PRODUCTVERSION 7,0\n"
      "FILEFLAGSMASK 0x3FL\n"
      "FILEOS 0x40004L\n"
      "FILETYPE 0x2L\n"
      "BEGIN\n"
      "  BLOCK \"StringFileInfo\"\n"
      "  BEGIN\n"
      "    BLOCK \"040904B0\"\n"
      "    BEGIN\n"
      "      VALUE \"FileVersion\", \"6.9.\" \"4.1\"\n"
      "      VALUE \"Empty\", \"\"\n"
      "      VALUE \"Comments\", \"a longer text that ends the table\"\n"
      "    END\n"
      "  END\n"
      "  BLOCK \"VarFileInfo\"\n"
      "  BEGIN\n"
      "    VALUE \"Translation\", 0x409, 1200\n"
      "    VALUE \"Wide\", 0x12345678L, 7\n"
      "  END\n"
      "END\n"));
  const LPCWSTR file = W("C:\\Modules\\test.dll");
  DWORD handle = 5;
  const DWORD size = GetFileVersionInfoSizeW(file, &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(file, handle, size, info.data()));

  struct Query {
    LPCWSTR path;
    std::vector<BYTE> expected;  // the value's bytes; empty: not found
    UINT length;
  };
  auto text = [](std::u16string_view value) {
    std::vector<BYTE> bytes;
    for (char16_t unit : value) bytes.insert(bytes.end(), {static_cast<BYTE>(unit & 0xFF), static_cast<BYTE>(unit >> 8)});
    return bytes;
  };
  // Lookups ignore case and accept a path without its leading backslash. The lengths count
  // characters for text and bytes for binary values: 0x409 and 1200 (0x04B0) take 4 bytes, while
  // 0x12345678L and 7 take 4 + 2. The last three paths find nothing: one goes below a value, one
  // names a block without a value of its own, and one names a block that does not exist.
  const Query queries[] = {
      {W("\\StringFileInfo\\040904B0\\FileVersion"), text(std::u16string_view(u"6.9.4.1", 8)), 8},
      {W("\\stringfileinfo\\040904b0\\fileversion"), text(std::u16string_view(u"6.9.4.1", 8)), 8},
      {W("StringFileInfo\\040904B0\\Empty"), text(std::u16string_view(u"", 1)), 1},
      {W("\\VarFileInfo\\Translation"), {0x09, 0x04, 0xB0, 0x04}, 4},
      {W("\\VarFileInfo\\Wide"), {0x78, 0x56, 0x34, 0x12, 7, 0}, 6},
      {W("\\VarFileInfo\\Translation\\More"), {}, 0},
      {W("\\StringFileInfo\\040904B0"), {}, 0},
      {W("\\StringFileInfo\\0407"), {}, 0},
  };
  for (const Query& query : queries) {
    LPVOID value = nullptr;
    // Starts at a length that no query expects, so a successful call that leaves it unset is
    // noticed.
    UINT length = 99;
    const bool found = VerQueryValueW(info.data(), query.path, &value, &length);
    EXPECT_EQ(found, !query.expected.empty()) << pal::utf::ToUtf8(std::u16string_view(query.path));
    if (!found || query.expected.empty()) continue;
    EXPECT_EQ(length, query.length);
    const auto* bytes = static_cast<const BYTE*>(value);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + query.expected.size()), query.expected);
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), W("\\"), reinterpret_cast<LPVOID*>(&fixed), &length));
  // Two version parts share a DWORD, the first in the high word: 6,9 gives 0x00060009 and 4,1
  // gives 0x00040001. PRODUCTVERSION names two parts, and the other two become zero.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00060009u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00040001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00070000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileOS, VOS_NT_WINDOWS32);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);

  // A buffer shorter than the resource holds its first part; the walk stays
  // inside it.
  std::vector<BYTE> part(200, 0xEE);
  ASSERT_TRUE(GetFileVersionInfoW(file, 0, 120, part.data()));
  LPVOID value = nullptr;
  // VarFileInfo comes after the whole StringFileInfo block, so it lies beyond the first 120 bytes.
  EXPECT_FALSE(VerQueryValueW(part.data(), W("\\VarFileInfo\\Translation"), &value, &length));
  // The first byte after the stated size keeps its fill value, which shows that the copy stopped
  // there although the vector is longer.
  EXPECT_EQ(part[120], 0xEE);

  // A file without a version resource, and none at all.
  SetLastError(0);
  Load(Compile("1 RCDATA BEGIN 1 END\n"));
  EXPECT_EQ(GetFileVersionInfoSizeW(file, &handle), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSizeW(W("C:\\Modules\\none.dll"), &handle), 0u);
}

// A module's version resource whose length word claims more than the
// resource holds: the copy's walk stays inside the copy, what lies in it is
// still found.
TEST_F(RcCompilerTest, AVersionResourceClaimingMoreThanItHoldsIsWalkedInsideTheCopy) {
  // Root "A" claiming 512 bytes, one child "B" with the binary value "xy";
  // 28 bytes in all. A walk for another child goes on past "B".
  Load(Compile("1 16 BEGIN 0x200, 0, 0, 0x41, 0, 0, 14, 2, 0, 0x42, 0, 0, 0x7978, 0 END\n"));
  const LPCWSTR file = W("C:\\Modules\\test.dll");
  DWORD handle = 0;
  ASSERT_EQ(GetFileVersionInfoSizeW(file, &handle), 28u);
  // Exactly the copy's size, so a read past it is the sanitiser's to see.
  auto info = std::make_unique<BYTE[]>(28);
  ASSERT_TRUE(GetFileVersionInfoW(file, handle, 28, info.get()));
  EXPECT_EQ(Otpf::ReadLe16(info.get()), 28) << "the copy's length word says what it holds";
  LPVOID value = nullptr;
  UINT length = 0;
  // 0x7978 is stored as the bytes 78 79, which read as "xy". The child starts at offset 12 and its
  // value at 24.
  ASSERT_TRUE(VerQueryValueW(info.get(), W("\\B"), &value, &length));
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(std::string(static_cast<const char*>(value), 2), "xy");
  // Looking for "C" means stepping over "B", which ends at 26 and is padded to 28, the end of the
  // copy. The walk has to stop there although the resource itself claimed 512 bytes.
  EXPECT_FALSE(VerQueryValueW(info.get(), W("\\C"), &value, &length));
  EXPECT_FALSE(VerQueryValueW(info.get(), W("\\B\\C"), &value, &length));

  // A buffer too small for the length word gets nothing.
  BYTE one = 0xEE;
  SetLastError(0);
  EXPECT_FALSE(GetFileVersionInfoW(file, handle, 1, &one));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(one, 0xEE);
}

TEST_F(RcCompilerTest, PreprocessorConditionsAndDefines) {
  // EDITION is defined through the options and not in the script, so the first condition holds
  // only if these definitions are in force before the script is read.
  otrc::CompileOptions options;
  options.defines = {{"EDITION", "2"}};
  // Both #error lines stand in branches that are not taken and must be skipped. An #if inside a
  // comment must not open a condition, and // inside a string must not start a comment. BASE is
  // removed after its last use, so the strings above keep the ids 1001 and 1002.
  HMODULE module = Load(Compile(
      "#define BASE 1000\n"
      "#if EDITION > 1 && defined(BASE)\n"
      "STRINGTABLE BEGIN BASE + 1, \"new\" END\n"
      "#elif EDITION == 1\n"
      "STRINGTABLE BEGIN BASE + 1, \"old\" END\n"
      "#else\n"
      "#error no edition\n"
      "#endif\n"
      "#ifndef UNDEFINED_NAME\n"
      "/* a comment with #if inside */\n"
      "STRINGTABLE BEGIN BASE + 2, \"x // not a comment\" END\n"
      "#endif\n"
      "#undef BASE\n"
      "#ifdef BASE\n"
      "#error BASE is gone\n"
      "#endif\n",
      options));
  EXPECT_EQ(String(module, 1001), W("new"));
  EXPECT_EQ(String(module, 1002), W("x // not a comment"));
}

TEST_F(RcCompilerTest, MalformedScriptsNameTheirLine) {
  struct Case {
    const char* script;
    const char* expected;  // line and message part
  };
  const Case cases[] = {
      {"STRINGTABLE\nBEGIN\n  1 \"one\"\n  2 \"two\n END\n", "(4): error: string is not terminated"},
      {"STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\"\nEND\n", "(3): error: string 1 is defined twice (first at line 2)"},
      {"\n\n1001 DIALOGEX 0, 0, 100\nBEGIN END\n", "(4): error: expected ','"},
      {"1 DIALOGEX 0,0,10,10\nBEGIN\n  LTEXT \"x\", UNKNOWN_ID, 1, 2, 3, 4\nEND\n", "(3): error: 'UNKNOWN_ID' is not defined"},
      {"1 DIALOGEX 0,0,10,10\nBEGIN\n  WIDGET \"x\", 1, 1, 2, 3, 4\nEND\n", "(3): error: expected a control statement"},
      {"1 DIALOG 0,0,10,10\nBEGIN END\n", "(1): error: DIALOG resources are not supported: write DIALOGEX"},
      {"\n5 BITMAP \"missing.bmp\"\n", "(2): error: cannot find file 'missing.bmp'"},
      {"#include \"nothere.h\"\n", "(1): error: cannot open include file 'nothere.h'"},
      {"#if 1\nSTRINGTABLE BEGIN 1 \"a\" END\n", "error: #if without #endif"},
      {"#endif\n", "(1): error: #endif without #if"},
      {"STRINGTABLE BEGIN\n 70000 \"big\"\nEND\n", "(2): error: string id 70000 is out of range"},
      {"1 RCDATA BEGIN 1, 2\n", "error: block opened at line 1 has no END"},
      {"1 RCDATA BEGIN 0x12345 END\n", "(1): error: data value 74565 needs an L suffix"},
      {"1 RCDATA \"a\"\n1 RCDATA \"a\"\n", "error: cannot find file 'a'"},
      {"1 RCDATA BEGIN 1 END\n1 RCDATA BEGIN 2 END\n", "(2): error: resource 1 of type 10 is defined twice"},
      {"1 DIALOGEX 0,0,70000,10\nBEGIN END\n", "(1): error: coordinate 70000 is out of range"},
      {"#define F(x) x\n1 RCDATA BEGIN F(1) END\n", "(2): error: function-like macro 'F' is not supported"},
      {"1 RCDATA BEGIN 1 @ END\n", "(1): error: unexpected character '@'"},
      {"#bogus\n", "(1): error: unknown directive #bogus"},
      {"1 VERSIONINFO BEGIN\nVALUE \"A\", \"x\", 1\nEND\n", "(2): error: a version value mixes text and numbers"},
      {"1 VERSIONINFO FILEVERSION 1,2\nFILEDATE 3\nBEGIN END\n", "(2): error: expected a version statement or BEGIN"},
      {"1 VERSIONINFO BEGIN\n STUFF \"a\"\nEND\n", "(2): error: expected BLOCK, VALUE or END"},
      {"1 VERSIONINFO BEGIN BLOCK \"a\" BEGIN BLOCK \"b\" BEGIN BLOCK \"c\" BEGIN BLOCK \"d\" BEGIN BLOCK \"e\" "
       "BEGIN BLOCK \"f\" BEGIN BLOCK \"g\" BEGIN BLOCK \"h\" BEGIN END END END END END END END END END\n",
       "(1): error: version blocks are nested too deep"},
  };
  for (const Case& c : cases) {
    // Scripts are independent of each other, though they share one file: each call overwrites it.
    const std::string message = Error(c.script);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.script << "\n gave: " << message;
    EXPECT_NE(message.find("test.rc("), std::string::npos) << message;
  }
  // An error inside an included header names the header and its line.
  Write("bad.h", "#define OK 1\n#if\n");
  EXPECT_NE(Error("#include \"bad.h\"\n").find("bad.h(2): error: #if needs an expression"), std::string::npos);
}

TEST_F(RcCompilerTest, ExpressionsAndMacrosAreBounded) {
  // Deep nesting is refused by line, without exhausting the stack.
  const std::string parens = "\n1 RCDATA BEGIN " + std::string(5000, '(') + "1" + std::string(5000, ')') + " END\n";
  EXPECT_NE(Error(parens).find("test.rc(2): error: expression nested too deeply"), std::string::npos);
  // Conditions of #if must obey the same nesting limit as expressions in statements.
  const std::string ifParens = "#if " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\n#endif\n";
  EXPECT_NE(Error(ifParens).find("test.rc(1): error: expression nested too deeply"), std::string::npos);
  // Macros that double at every level are stopped long before they fill
  // memory.
  std::string doubling = "#define M0 1\n";
  for (int i = 1; i <= 40; ++i)
    doubling += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " + M" + std::to_string(i - 1) + "\n";
  doubling += "1 RCDATA BEGIN M40 END\n";
  const std::string doubled = Error(doubling);
  EXPECT_NE(doubled.find("test.rc(42): error: macro"), std::string::npos) << doubled;
  EXPECT_NE(doubled.find("expands to too many tokens"), std::string::npos) << doubled;
  // A long run of signs (far deeper than any stack would take as a
  // recursion) is still one operand, evaluated in order.
  const std::string signs = "1 RCDATA BEGIN " + std::string(100000, '-') + "5, ~-!0, -(-3) END\n";
  HMODULE module = Load(Compile(signs));
  // 100000 minus signs are an even number and leave 5. In ~-!0, !0 is 1, negated it is -1, and its
  // complement is 0. The third value is 3. Each is stored as a 16-bit word.
  EXPECT_EQ(Resource(module, MAKEINTRESOURCEW(1), RT_RCDATA), (std::vector<BYTE>{5, 0, 0, 0, 3, 0}));
}

TEST_F(RcCompilerTest, AFolderIsNoScript) {
  // Writing an empty file is a short way to get the path of the source folder.
  const fs::path folder = fs::path(Write("x", "")).parent_path() / "folder.rc";
  fs::create_directories(folder);
  try {
    // Called directly because the fixture's helper would write a script file, while this case
    // needs the path of a folder.
    otrc::CompileResourceScript(folder.string(), {});
    ADD_FAILURE() << "compiled a folder";
  } catch (const otrc::RcError& error) {
    EXPECT_NE(std::string(error.what()).find("is a folder, not a script"), std::string::npos) << error.what();
  }
}

}  // namespace
