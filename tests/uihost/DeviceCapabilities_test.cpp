// DeviceCapabilitiesW as an application calls it, on installed sample
// printers: the plug-in's answers agree between a count query and a data
// query, and its cache answers without the device model while the entries
// are valid. The cache's entries are what the test reads and plants: the
// user's copies below the printer's user key, the printer's entries in its
// data, and the machine's clock (the stand-in's shift) decides what is recent.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pal/base/clock.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <windows.h>
#include <winreg.h>
#include <winspool.h>

namespace {

// Drives DeviceCapabilitiesW against printers installed under a private machine root and tells a
// cached answer from a computed one by planting values that the driver model would not give. A
// cache test installs the printer, finds the user's key, copies the stamps the printer keeps for
// its own entries, plants an entry and then asks. A wrong stamp, age or data size has to bring
// back the model's answer instead of the planted one. Install has to come first, because the
// queries use the name and devmode it stores.
constexpr WCHAR kCapsPrinter[] = W("Caps");
constexpr int64_t kTicksPerSecond = 10000000;

class DevCapsHostTest : public ottest::MachineRootTest {
 protected:
  // The clock shift is set through pal and not through the fixture's members, so it is put back
  // here; otherwise later tests in the same process would run at the planted time.
  void TearDown() override { pal::SetClockShift(0); }

  // The name is stored before the assertions, and the devmode is kept for every later query. A
  // failed ASSERT leaves only this helper, so the calling test goes on and fails at its next
  // check.
  void Install(const WCHAR* driver, const WString& name = kCapsPrinter) {
    m_name = name;
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver, {}, true), ERROR_SUCCESS);
    m_devmode = ottest::PrinterDevmode(name);
    ASSERT_FALSE(m_devmode.empty());
  }

  // A null `output` asks for the count alone. With a buffer the caller must have made room for
  // that many elements, since the call is given no buffer size.
  int Ask(WORD index, void* output) {
    return DeviceCapabilitiesW(m_name.c_str(), nullptr, index, static_cast<LPWSTR>(output),
                               reinterpret_cast<const DEVMODEW*>(m_devmode.data()));
  }

  // The user's per-printer key, made as a first save of the user's settings
  // makes it; the cache never makes it.
  WString UserKey() {
    // Opens kCapsPrinter and not m_name, so this works only after Install was called with its
    // default name.
    const ottest::ScopedPrinter printer(kCapsPrinter);
    std::vector<BYTE> path(1024);
    DWORD type = 0;
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataExW(printer.Get(), W("PrinterDriverData"), W("UserEntrySubPath"), &type, path.data(),
                                static_cast<DWORD>(path.size()), &needed),
              ERROR_SUCCESS);
    // The buffer starts zeroed, so a path shorter than it ends in a null character even if the
    // stored data did not bring one. The path is relative to HKEY_CURRENT_USER.
    const WString key(reinterpret_cast<const WCHAR*>(path.data()));
    HKEY made = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
    return key;
  }

  // Creates the key when it is missing and otherwise opens it, then replaces the one named value.
  // An entry's other values stay as they were, so a test can change a single stamp. `size` counts
  // bytes.
  static void SetUserValue(const WString& key, const WCHAR* name, DWORD type, const void* data, DWORD size) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(made, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(made);
  }

  // Any failure, including a value larger than the 4096 bytes, gives an empty vector. Callers
  // therefore check the size before they use the bytes.
  static std::vector<BYTE> PrinterValue(const WCHAR* key, const WCHAR* name) {
    const ottest::ScopedPrinter printer(kCapsPrinter);
    std::vector<BYTE> data(4096);
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataExW(printer.Get(), key, name, &type, data.data(), static_cast<DWORD>(data.size()), &needed) !=
        ERROR_SUCCESS)
      return {};
    data.resize(needed);
    return data;
  }

  // Moves the machine's clock so that it reads `target` now.
  static void SetClock(const SYSTEMTIME& target) {
    // The present time has to be read without an earlier shift. If the clock already read 10:30:00
    // through a shift, a target of 10:30:10 would give a new shift of only ten seconds from the
    // real time.
    pal::SetClockShift(0);
    FILETIME wanted{};
    ASSERT_TRUE(SystemTimeToFileTime(&target, &wanted));
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
      // The high half is widened to 64 bits before it is shifted, as shifting a 32-bit value by 32
      // is undefined. The result counts units of 100 nanoseconds.
      return static_cast<int64_t>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    };
    // The difference is negative for a target in the past. The clock keeps running from the target
    // on, so the queries must follow soon.
    pal::SetClockShift(ticks(wanted) - ticks(now));
  }

  std::vector<BYTE> m_devmode;
  WString m_name;
};

// Pairs a capability with the bytes one of its elements takes: a paper name is 64 wide characters,
// 128 bytes, a bin name 24 characters, 48 bytes, and a paper size or a resolution is two LONGs, 8
// bytes.
struct ArrayIndex {
  WORD index;
  size_t element;
};

TEST_F(DevCapsHostTest, CountsAndDataOfEveryIndexAgree) {
  for (const WCHAR* driver : {ottest::kSampleMonoDriver, ottest::kSamplePsDriver}) {
    SCOPED_TRACE(std::string(driver, driver + std::char_traits<char16_t>::length(driver)));
    // The driver's name serves as the printer's name too, so the two rounds use separate printers
    // under one machine root.
    Install(driver, driver);
    const ArrayIndex arrays[] = {{DC_PAPERS, 2},  {DC_PAPERSIZE, 8}, {DC_PAPERNAMES, 128},
                                 {DC_BINS, 2},    {DC_BINNAMES, 48}, {DC_ENUMRESOLUTIONS, 8}};
    std::vector<int> counts;
    for (const ArrayIndex& entry : arrays) {
      SCOPED_TRACE(entry.index);
      const int count = Ask(entry.index, nullptr);
      ASSERT_GT(count, 0);
      // Sixteen bytes of 0xAB follow the room for the answer. With 3 bin names the answer takes 3
      // * 48 = 144 bytes, and byte 144 must still be 0xAB after the call.
      std::vector<BYTE> output(count * entry.element + 16, 0xAB);
      EXPECT_EQ(Ask(entry.index, output.data()), count);
      EXPECT_EQ(output[count * entry.element], 0xAB) << "nothing beyond the answer";
      counts.push_back(count);
    }
    // Papers, sizes and names are parallel lists in which one position describes one paper, so
    // their counts must be equal. The same holds for bins and bin names.
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[0], counts[2]);
    EXPECT_EQ(counts[3], counts[4]);
    const bool postScript = std::u16string_view(driver) == ottest::kSamplePsDriver;
    if (postScript) {
      std::vector<WORD> papers(counts[0]);
      Ask(DC_PAPERS, papers.data());
      EXPECT_EQ(papers.back(), DMPAPER_USER) << "the custom size ends the list";
    } else {
      // 7 is DCTT_BITMAP (1), DCTT_DOWNLOAD (2) and DCTT_SUBDEV (4) together.
      EXPECT_EQ(Ask(DC_TRUETYPE, nullptr), 7);
    }
  }
}

TEST_F(DevCapsHostTest, AShortTermEntryServesTenSecondsOfOneHour) {
  Install(ottest::kSampleMonoDriver);
  const WString entry = UserKey() + W("\\DriverSettings\\Capabilities\\DC_ENUMRESOLUTIONS");
  // Every entry keeps the digest of the printer settings it was computed
  // under; the planted one is of the printer's present settings.
  const std::vector<BYTE> settings =
      PrinterValue(W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_ENUMRESOLUTIONS_LONGTIME"),
                   W("SettingsStamp"));
  // Stops here if the digest could not be read. It has to be fetched before the block below
  // deletes the key that holds it.
  ASSERT_EQ(settings.size(), 8u);
  {
    // The resolutions' long-term entry is the printer's alone: without it
    // the short-term entry is asked.
    const ottest::ScopedPrinter printer(kCapsPrinter);
    ASSERT_EQ(DeletePrinterKeyW(printer.Get(),
                                W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_ENUMRESOLUTIONS_LONGTIME")),
              ERROR_SUCCESS);
  }
  // One resolution, 123 by 456, which matches the Result of 1 planted with it and is easy to tell
  // from a computed one.
  const LONG planted[2] = {123, 456};
  const DWORD one = 1;
  SetUserValue(entry, W("Data"), REG_BINARY, planted, sizeof planted);
  SetUserValue(entry, W("Result"), REG_DWORD, &one, sizeof one);

  struct Case {
    const char* what;
    WORD stampMinute, stampSecond, nowHour, nowMinute, nowSecond;
    bool fromCache;
  };
  // The stamp's hour is 10 in each case. Ten seconds of age still count and eleven do not. The
  // last case is only three seconds old, 10:59:58 against 11:00:01, but the hour has changed, so
  // it must be computed.
  const Case cases[] = {
      {"the same second", 30, 0, 10, 30, 0, true},
      {"ten seconds later", 30, 0, 10, 30, 10, true},
      {"eleven seconds later", 30, 0, 10, 30, 11, false},
      {"across the hour", 59, 58, 11, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SYSTEMTIME stamp{2026, 12, 2, 15, 10, c.stampMinute, c.stampSecond, 0};
    // The whole entry is planted again for each case, so that nothing a computed answer may have
    // stored in the round before decides this one.
    SetUserValue(entry, W("Data"), REG_BINARY, planted, sizeof planted);
    SetUserValue(entry, W("Result"), REG_DWORD, &one, sizeof one);
    SetUserValue(entry, W("UpdateTime"), REG_BINARY, &stamp, sizeof stamp);
    SetUserValue(entry, W("SettingsStamp"), REG_BINARY, settings.data(), 8);
    // The 200 milliseconds keep the clock clear of the second's edge while the query runs. They
    // also make the ten-second case 10.2 seconds old, which must still be served.
    SetClock(SYSTEMTIME{2026, 12, 2, 15, c.nowHour, c.nowMinute, c.nowSecond, 200});
    LONG answer[64] = {};
    const int count = Ask(DC_ENUMRESOLUTIONS, answer);
    if (c.fromCache) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(answer[0], 123);
      EXPECT_EQ(answer[1], 456);
    } else {
      EXPECT_GT(count, 0);
      EXPECT_NE(answer[0], 123) << "computed from the model";
    }
  }
}

TEST_F(DevCapsHostTest, AUserCopyIsUsedOnlyWithThePrinterStampAndWholeData) {
  Install(ottest::kSampleMonoDriver);
  const WString capabilities = UserKey() + W("\\DriverSettings\\Capabilities\\");
  const std::vector<BYTE> stamp =
      PrinterValue(W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME"), W("UpdateTime"));
  ASSERT_EQ(stamp.size(), 8u) << "the printer's initialisation stamped its entries";
  // DC_DUPLEX answers 0 or 1 from a driver, so a 7 can only be the planted copy.
  const DWORD planted = 7;
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("Result"), REG_DWORD, &planted, sizeof planted);
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("UpdateTime"), REG_BINARY, stamp.data(), 8);
  std::vector<BYTE> settings =
      PrinterValue(W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_DUPLEX_LONGTIME"), W("SettingsStamp"));
  ASSERT_EQ(settings.size(), 8u);
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("SettingsStamp"), REG_BINARY, settings.data(), 8);
  EXPECT_EQ(Ask(DC_DUPLEX, nullptr), 7) << "a valid copy answers";
  // Flipping one bit makes the digest differ while its size stays right. The same XOR further down
  // restores it.
  settings[0] ^= 1;
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("SettingsStamp"), REG_BINARY, settings.data(), 8);
  EXPECT_NE(Ask(DC_DUPLEX, nullptr), 7) << "a copy computed under other printer settings is a miss";
  settings[0] ^= 1;
  // The miss may have rewritten the entry, so all three values are planted again. The hit that
  // follows shows the copy is good before its other stamp is spoiled.
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("Result"), REG_DWORD, &planted, sizeof planted);
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("UpdateTime"), REG_BINARY, stamp.data(), 8);
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("SettingsStamp"), REG_BINARY, settings.data(), 8);
  EXPECT_EQ(Ask(DC_DUPLEX, nullptr), 7) << "the same copy again";
  std::vector<BYTE> other = stamp;
  other[0] ^= 1;
  SetUserValue(capabilities + W("DC_DUPLEX_LONGTIME"), W("UpdateTime"), REG_BINARY, other.data(), 8);
  EXPECT_NE(Ask(DC_DUPLEX, nullptr), 7) << "a copy of another printer stamp is a miss";

  // Bins: a count of five with the data of two.
  const std::vector<BYTE> binStamp =
      PrinterValue(W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_BINS_LONGTIME"), W("UpdateTime"));
  ASSERT_EQ(binStamp.size(), 8u);
  const DWORD five = 5;
  // Two WORDs are 4 bytes, where a count of five needs 10. Both stamps are right, so the size is
  // what has to turn this copy down.
  const WORD two[2] = {1, 2};
  SetUserValue(capabilities + W("DC_BINS_LONGTIME"), W("Result"), REG_DWORD, &five, sizeof five);
  SetUserValue(capabilities + W("DC_BINS_LONGTIME"), W("Data"), REG_BINARY, two, sizeof two);
  SetUserValue(capabilities + W("DC_BINS_LONGTIME"), W("UpdateTime"), REG_BINARY, binStamp.data(), 8);
  SetUserValue(capabilities + W("DC_BINS_LONGTIME"), W("SettingsStamp"), REG_BINARY, settings.data(), 8);
  std::vector<WORD> bins(64, 0xABCD);
  const int count = Ask(DC_BINS, bins.data());
  EXPECT_NE(count, 5) << "data that is not the count's is a miss";
  EXPECT_EQ(bins[count], 0xABCD);
}

TEST_F(DevCapsHostTest, AFormAddedMakesTheNextPaperAnswerComputedAgain) {
  Install(ottest::kSampleMonoDriver);
  const WString capabilities = UserKey() + W("\\DriverSettings\\Capabilities");
  const std::vector<BYTE> stamp =
      PrinterValue(W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME"), W("UpdateTime"));
  ASSERT_EQ(stamp.size(), 8u);
  HKEY forms = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, W("SYSTEM\\CurrentControlSet\\Control\\Print\\Forms"), 0, KEY_READ,
                          &forms),
            ERROR_SUCCESS);
  // The last output of RegQueryInfoKeyW is the key's last write time. Planted below as FormDBTime,
  // it says which state of the forms the user's paper entries belong to.
  FILETIME written{};
  ASSERT_EQ(RegQueryInfoKeyW(forms, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &written),
            ERROR_SUCCESS);
  RegCloseKey(forms);
  const DWORD planted = 3;
  const WORD papers[3] = {700, 701, 702};
  const WString entry = capabilities + W("\\DC_PAPERS_LONGTIME");
  SetUserValue(entry, W("Result"), REG_DWORD, &planted, sizeof planted);
  SetUserValue(entry, W("Data"), REG_BINARY, papers, sizeof papers);
  SetUserValue(entry, W("UpdateTime"), REG_BINARY, stamp.data(), 8);
  const std::vector<BYTE> settings =
      PrinterValue(W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME"), W("SettingsStamp"));
  ASSERT_EQ(settings.size(), 8u);
  SetUserValue(entry, W("SettingsStamp"), REG_BINARY, settings.data(), 8);
  // FormDBTime lies in the Capabilities key itself and not in the entry of one index.
  SetUserValue(capabilities, W("FormDBTime"), REG_BINARY, &written, sizeof written);
  std::vector<WORD> answer(256);
  // This must hit before the form is added; otherwise the miss at the end would prove nothing
  // about the forms.
  ASSERT_EQ(Ask(DC_PAPERS, answer.data()), 3) << "the user's copy answers";
  EXPECT_EQ(answer[0], 700);

  const ottest::ScopedPrinter printer(kCapsPrinter);
  WString name = W("Caps form");
  // Form sizes are in thousandths of a millimetre, so this is a sheet of 100 by 100 mm that can be
  // printed to its edges. The name is a WString because the structure takes a pointer to writable
  // text.
  FORM_INFO_1W form{FORM_USER, name.data(), {100000, 100000}, {0, 0, 100000, 100000}};
  ASSERT_TRUE(AddFormW(printer.Get(), 1, reinterpret_cast<BYTE*>(&form)));
  const int count = Ask(DC_PAPERS, answer.data());
  EXPECT_GT(count, 3);
  EXPECT_NE(answer[0], 700) << "the forms changed: computed again";
}

}  // namespace
