#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "pal/base/clock.h"
#include "pal/winspool/spoolerinstall.h"
#include "pal/kernel32/sysinfo.h"
#include <windows.h>
#include <winspool.h>
#include "tests/support/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

constexpr const WCHAR* kPrinter = W("Forms Printer");

class FormsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    const std::string package = m_root.Path() + "/package";
    fs::create_directories(package);
    for (const char* name : {"r.dll", "u.dll", "d.dxd"}) std::ofstream(package + "/" + name) << name;
    pal::PrinterSetup setup;
    setup.name = kPrinter;
    setup.driver.name = W("Forms Driver");
    setup.driver.sourceFolder = package;
    setup.driver.driverFile = W("r.dll");
    setup.driver.dataFile = W("d.dxd");
    setup.driver.configFile = W("u.dll");
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
  }
  void TearDown() override {
    for (HANDLE printer : m_open) ClosePrinter(printer);
    pal::SetPlainUserSetting(FALSE);
  }

  HANDLE Open(const WCHAR* name, DWORD access) {
    WString printer = name ? name : W("");
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name ? printer.data() : nullptr, &handle, &defaults)) return nullptr;
    m_open.push_back(handle);
    return handle;
  }

  struct Form {
    WString name;
    DWORD flags;
    SIZEL size;
    RECTL area;
  };

  static std::vector<Form> Enum(HANDLE handle) {
    DWORD needed = 0;
    DWORD count = 7;
    EXPECT_FALSE(EnumFormsW(handle, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, 0u);
    std::vector<BYTE> buffer(needed);
    EXPECT_FALSE(EnumFormsW(handle, 1, buffer.data(), needed - 1, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(EnumFormsW(handle, 1, buffer.data(), needed, &needed, &count)) << GetLastError();
    std::vector<Form> forms;
    const auto* info = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      forms.push_back({info[i].pName, info[i].Flags, info[i].Size, info[i].ImageableArea});
    return forms;
  }

  static BOOL Add(HANDLE handle, const WCHAR* name, LONG cx, LONG cy, DWORD flags = FORM_USER) {
    WString text = name;
    FORM_INFO_1W form{flags, text.data(), {cx, cy}, {0, 0, cx, cy}};
    return AddFormW(handle, 1, reinterpret_cast<LPBYTE>(&form));
  }

  std::vector<HANDLE> m_open;
};

TEST_F(FormsTest, TheListStartsWithThePredefinedFormsInPaperOrder) {
  HANDLE printer = Open(kPrinter, PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  const std::vector<Form> forms = Enum(printer);
  ASSERT_EQ(forms.size(), 118u);
  struct Expected {
    int paper;
    const WCHAR* name;
    LONG cx, cy;
  };
  for (const Expected& e : {Expected{DMPAPER_LETTER, W("Letter"), 215900, 279400},
                            Expected{DMPAPER_A4, W("A4"), 210000, 297000},
                            Expected{DMPAPER_A3, W("A3"), 297000, 420000},
                            Expected{DMPAPER_ENV_DL, W("Envelope DL"), 110000, 220000},
                            Expected{DMPAPER_A6, W("A6"), 105000, 148000},
                            Expected{DMPAPER_PENV_10_ROTATED, W("PRC Envelope #10 Rotated"), 458000, 324000}}) {
    const Form& form = forms[static_cast<size_t>(e.paper - 1)];
    EXPECT_EQ(form.name, e.name);
    EXPECT_EQ(form.flags, FORM_BUILTIN);
    EXPECT_EQ(form.size.cx, e.cx);
    EXPECT_EQ(form.size.cy, e.cy);
    EXPECT_EQ(form.area.right, e.cx);
    EXPECT_EQ(form.area.bottom, e.cy);
  }
}

TEST_F(FormsTest, AddedFormsFollowInTheirOrderAndAreChangedAndDeleted) {
  HANDLE admin = Open(kPrinter, PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  ASSERT_TRUE(Add(admin, W("Shelf Label"), 100000, 50000));
  ASSERT_TRUE(Add(admin, W("Driver Form"), 120000, 80000, FORM_PRINTER));
  std::vector<Form> forms = Enum(admin);
  ASSERT_EQ(forms.size(), 120u);
  EXPECT_EQ(forms[118].name, W("Shelf Label"));
  EXPECT_EQ(forms[118].flags, FORM_USER);
  EXPECT_EQ(forms[119].name, W("Driver Form"));
  EXPECT_EQ(forms[119].flags, FORM_PRINTER);

  // Names compare without regard to case, also against predefined forms.
  EXPECT_FALSE(Add(admin, W("SHELF label"), 1000, 1000));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(Add(admin, W("a4"), 1000, 1000));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  WString name = W("shelf LABEL");
  FORM_INFO_1W changed{FORM_USER, nullptr, {110000, 60000}, {1000, 2000, 109000, 58000}};
  ASSERT_TRUE(SetFormW(admin, name.data(), 1, reinterpret_cast<LPBYTE>(&changed))) << GetLastError();
  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(admin, name.data(), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetFormW(admin, name.data(), 1, buffer.data(), needed, &needed));
  const auto* got = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  EXPECT_EQ(WString(got->pName), W("Shelf Label"));
  EXPECT_EQ(got->Size.cx, 110000);
  EXPECT_EQ(got->ImageableArea.left, 1000);
  EXPECT_EQ(got->ImageableArea.bottom, 58000);

  ASSERT_TRUE(DeleteFormW(admin, name.data()));
  EXPECT_FALSE(GetFormW(admin, name.data(), 1, buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  EXPECT_FALSE(DeleteFormW(admin, name.data()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  EXPECT_FALSE(SetFormW(admin, name.data(), 1, reinterpret_cast<LPBYTE>(&changed)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  forms = Enum(admin);
  ASSERT_EQ(forms.size(), 119u);
  EXPECT_EQ(forms[118].name, W("Driver Form"));
}

TEST_F(FormsTest, ErrorsAnswerAsTheSpoolerDoes) {
  HANDLE admin = Open(kPrinter, PRINTER_ALL_ACCESS);
  HANDLE user = Open(kPrinter, PRINTER_ACCESS_USE);
  ASSERT_NE(admin, nullptr);
  ASSERT_NE(user, nullptr);

  EXPECT_FALSE(Add(user, W("Mine"), 1000, 1000));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(Add(admin, W("Mine"), 1000, 1000));
  WString mine = W("Mine");
  EXPECT_FALSE(DeleteFormW(user, mine.data()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  WString a4 = W("A4");
  FORM_INFO_1W form{FORM_USER, a4.data(), {1000, 1000}, {0, 0, 1000, 1000}};
  EXPECT_FALSE(SetFormW(admin, a4.data(), 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeleteFormW(admin, a4.data()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A predefined form is found by any case of its name.
  WString lower = W("a4");
  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(user, lower.data(), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, sizeof(FORM_INFO_1W));
  WString unknown = W("No Such Form");
  EXPECT_FALSE(GetFormW(user, unknown.data(), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);

  EXPECT_FALSE(Add(admin, W("Empty"), 0, 1000));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_SIZE);
  WString outside = W("Outside");
  FORM_INFO_1W big{FORM_USER, outside.data(), {1000, 1000}, {0, 0, 1001, 1000}};
  EXPECT_FALSE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&big)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_SIZE);
  EXPECT_FALSE(Add(admin, W("Builtin"), 1000, 1000, FORM_BUILTIN));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Add(admin, W(""), 1000, 1000));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  DWORD count = 0;
  EXPECT_FALSE(EnumFormsW(user, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(EnumFormsW(reinterpret_cast<HANDLE>(0x1234), 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FormsTest, APlainUserCannotOpenForAdministrationNorChangeForms) {
  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  HANDLE handle = nullptr;
  WString name = kPrinter;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  EXPECT_FALSE(OpenPrinterW(name.data(), &handle, &all));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  PRINTER_DEFAULTSW server{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  EXPECT_FALSE(OpenPrinterW(nullptr, &handle, &server));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // What a user may do still works; the most it may have is use.
  HANDLE most = Open(kPrinter, MAXIMUM_ALLOWED);
  ASSERT_NE(most, nullptr);
  EXPECT_FALSE(Add(most, W("Mine"), 1000, 1000));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Enum(most).size(), 118u);

  ASSERT_TRUE(pal::SetPlainUserSetting(FALSE));
  HANDLE admin = Open(nullptr, SERVER_ACCESS_ADMINISTER);
  ASSERT_NE(admin, nullptr);
  EXPECT_TRUE(Add(admin, W("Mine"), 1000, 1000));
}

TEST_F(FormsTest, DeletingAPrinterTakesItsDataAndStopsItsHandles) {
  HANDLE admin = Open(kPrinter, PRINTER_ALL_ACCESS);
  HANDLE user = Open(kPrinter, PRINTER_ACCESS_USE);
  ASSERT_NE(admin, nullptr);
  WString text = W("kept");
  ASSERT_EQ(SetPrinterDataExW(admin, W("PrinterDriverData"), W("Value"), REG_SZ, reinterpret_cast<LPBYTE>(text.data()),
                              10),
            ERROR_SUCCESS);
  WString document = W("doc");
  DOC_INFO_1W doc{document.data(), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(user, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  ASSERT_TRUE(EndDocPrinter(user));

  EXPECT_FALSE(DeletePrinter(user));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(DeletePrinter(admin)) << GetLastError();

  DWORD needed = 0;
  DWORD count = 0;
  EXPECT_FALSE(GetPrinterW(user, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(EnumFormsW(admin, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  HANDLE again = nullptr;
  WString name = kPrinter;
  EXPECT_FALSE(OpenPrinterW(name.data(), &again, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, W("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Forms Printer"),
                          0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::is_empty(pal::SpoolFolderPath()));
  EXPECT_TRUE(ClosePrinter(user));
  EXPECT_TRUE(ClosePrinter(admin));
  m_open.clear();
}

}  // namespace

namespace {

// The forms database's last-write time, as the drivers' caches read it.
FILETIME FormsWritten() {
  HKEY key = nullptr;
  FILETIME written{};
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, W("SYSTEM\\CurrentControlSet\\Control\\Print\\Forms"), 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &written),
            ERROR_SUCCESS);
  RegCloseKey(key);
  return written;
}

TEST_F(FormsTest, EveryChangeOfTheFormsMovesTheDatabaseLastWriteTime) {
  HANDLE admin = Open(kPrinter, PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  WString name = W("Moved");
  FORM_INFO_1W form{FORM_USER, name.data(), {100000, 150000}, {0, 0, 100000, 150000}};
  FILETIME before = FormsWritten();
  // Each change a second later on the machine's clock.
  int64_t shift = 0;
  auto step = [&](auto change) {
    shift += 10000000;
    pal::SetClockShift(shift);
    ASSERT_TRUE(change());
    const FILETIME after = FormsWritten();
    EXPECT_GT(CompareFileTime(&after, &before), 0);
    before = after;
  };
  step([&] { return AddFormW(admin, 1, reinterpret_cast<BYTE*>(&form)); });
  form.Size.cx = 90000;
  form.ImageableArea.right = 90000;
  step([&] { return SetFormW(admin, name.data(), 1, reinterpret_cast<BYTE*>(&form)); });
  step([&] { return DeleteFormW(admin, name.data()); });
  // A refused change leaves it.
  pal::SetClockShift(shift + 10000000);
  EXPECT_FALSE(DeleteFormW(admin, name.data()));
  const FILETIME unchanged = FormsWritten();
  EXPECT_EQ(CompareFileTime(&unchanged, &before), 0);
  pal::SetClockShift(0);
}

}  // namespace
