// The device-configuration module against the in-process agent: the
// handles and attributes, selecting by port or address, the values by the
// library's option keys, the tray records, and texts cut to their buffers.
// The shipped module is loaded once as the driver loads it, to see it stay
// in the process with its devices open.

#include "mgmt/adc/OTZADC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include "mgmt/testing/NDQTestAgent.h"

using namespace ndqtest;

namespace {

// Members are built before SetUp and destroyed after TearDown, so the handle is closed while the
// test agent is still in place.
class AdcModuleTest : public ottest::MachineRootTest {
 protected:
  // Leaves each test with an open handle and no device selected. A failed ASSERT here skips the
  // test body, but TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(m_agent.LoadDevice());
    m_agent.SetOid("1.3.6.1.2.1.1.2.0", NDQ_MAKER_PRIVATE_ARC ".1.1.2");
    m_agent.SetString("1.3.6.1.2.1.1.5.0", "vorkan3-lab");
    m_handle = OTZADC_OpenDevice("", "", nullptr);
    ASSERT_NE(m_handle, nullptr);
  }
  void TearDown() override {
    // Null when SetUp stopped before the open, or when a test's own reopen failed.
    if (m_handle != nullptr) OTZADC_CloseDevice(m_handle);
  }

  // Attributes are set before the select, which sends requests with them. The EXPECTs report a
  // refused attribute without stopping, and the select's code goes back to the caller, so a test
  // can expect a failure.
  int32_t Select(const char* port = "IP_127.0.0.1") {
    const uint16_t mode = 1;
    EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_MODE, &mode), 0);
    EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_COMMUNITY, "vellum"), 0);
    return OTZADC_SelectDevice(m_handle, nullptr, port, "OT MultiOffice 6500", "");
  }

  TestAgent m_agent;
  // Declared after m_agent because it takes its address; it is therefore also destroyed first.
  ScopedTestAgent m_scope{&m_agent};
  void* m_handle = nullptr;
};

TEST_F(AdcModuleTest, AnswersTheLibrarysKeys) {
  // Neither 0 nor 1, so the first successful read has to overwrite it for the check to pass.
  int16_t flag = 9;
  int32_t number = 0;
  char text[OTZADC_TEXT_BYTES];
  // Nothing is answered before a device is selected.
  EXPECT_EQ(OTZADC_GetValueBoolean(m_handle, "HardDisk", 0, &flag), OTZADC_ERROR_NOT_SELECTED);
  ASSERT_EQ(Select(), 0);
  // Guards front() below, which is undefined on an empty container.
  ASSERT_FALSE(m_agent.requests.empty());
  EXPECT_EQ(m_agent.requests.front().community, "vellum");
  EXPECT_EQ(OTZADC_GetValueBoolean(m_handle, "HardDisk", 0, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(OTZADC_GetValueBoolean(m_handle, "FinisherBooklet", 0, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(OTZADC_GetValueInteger(m_handle, "FinisherType", 0, &number), 0);
  EXPECT_EQ(number, 9);
  EXPECT_EQ(OTZADC_GetValueInteger(m_handle, "MemorySizeInMByte", 0, &number), 0);
  EXPECT_EQ(number, 512);
  // Keys the library does not know, in another case, or of another kind.
  EXPECT_EQ(OTZADC_GetValueBoolean(m_handle, "InTrayEx1", 0, &flag), OTZADC_ERROR_NO_VALUE);
  EXPECT_EQ(OTZADC_GetValueBoolean(m_handle, "harddisk", 0, &flag), OTZADC_ERROR_NO_VALUE);
  EXPECT_EQ(OTZADC_GetValueInteger(m_handle, "HardDisk", 0, &number), OTZADC_ERROR_NO_VALUE);
  EXPECT_EQ(OTZADC_GetValueString(m_handle, "InputTrayName", 0, text), 0);
  EXPECT_STREQ(text, "Tray 1");
  // Index 7 lies past the three trays this agent describes.
  EXPECT_EQ(OTZADC_GetValueString(m_handle, "InputTrayName", 7, text), OTZADC_ERROR_NO_VALUE);
  EXPECT_EQ(OTZADC_GetValueString(m_handle, OTZADC_KEY_NETWORK_ADDRESS, 0, text), 0);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_EQ(OTZADC_GetValueString(m_handle, OTZADC_ATTR_COMMUNITY, 0, text), 0);
  EXPECT_STREQ(text, "vellum");
  // A device is selected at this point, so a null key or null result has to be told apart from a
  // key without a value.
  EXPECT_EQ(OTZADC_GetValueBoolean(m_handle, nullptr, 0, &flag), OTZADC_ERROR_ARGUMENT);
  EXPECT_EQ(OTZADC_GetValueInteger(m_handle, "FinisherType", 0, nullptr), OTZADC_ERROR_ARGUMENT);
}

TEST_F(AdcModuleTest, TrayRecords) {
  ASSERT_EQ(Select(), 0);
  int32_t count = 0;
  ASSERT_EQ(OTZADC_GetNumberOfInputTrayInfoEx(m_handle, &count), 0);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(OTZADC_GetNumberOfInputTrayInfo(m_handle, &count), 0);
  EXPECT_EQ(count, 3);
  NDQInputTrayInfoEx extended;
  // The fill makes the zero check on privateType meaningful: a field the call left alone would
  // still hold 0x55 bytes.
  std::memset(&extended, 0x55, sizeof(extended));
  ASSERT_EQ(OTZADC_GetInputTrayInfoEx(m_handle, 0, &extended), 0);
  // A4 fed by its long edge: 297 mm by 210 mm, in micrometres.
  EXPECT_EQ(extended.tray.mediaDimFeedDirDeclared, 297000);
  EXPECT_EQ(extended.tray.mediaDimXFeedDirDeclared, 210000);
  EXPECT_STREQ(extended.tray.mediaType, "stationery");
  EXPECT_STREQ(extended.tray.mediaColor, "white");
  EXPECT_EQ(extended.privateType, 0);
  NDQInputTrayInfo plain{};
  // Indexes start at 0, so with three trays 3 is the first one past the end.
  EXPECT_EQ(OTZADC_GetInputTrayInfo(m_handle, 3, &plain), OTZADC_ERROR_NO_VALUE);

  // A device that measures in ten-thousandths of inches is reported in
  // micrometres.
  m_agent.SetInteger(".1.3.6.1.2.1.43.8.2.1.3.1.2", 3);
  // One ten-thousandth of an inch is 2.54 micrometres: 110000 (11 inches) becomes 279400 and 85000
  // (8.5 inches) becomes 215900. The OIDs end in tray 2, which is index 1 in the calls below.
  m_agent.SetInteger(".1.3.6.1.2.1.43.8.2.1.4.1.2", 110000);
  m_agent.SetInteger(".1.3.6.1.2.1.43.8.2.1.5.1.2", 85000);
  // The same handle is selected again after the agent's values changed, and the new values are
  // expected.
  ASSERT_EQ(Select(), 0);
  ASSERT_EQ(OTZADC_GetNumberOfInputTrayInfo(m_handle, &count), 0);
  ASSERT_EQ(OTZADC_GetInputTrayInfo(m_handle, 1, &plain), 0);
  EXPECT_EQ(plain.mediaDimFeedDirDeclared, 279400);
  EXPECT_EQ(plain.mediaDimXFeedDirDeclared, 215900);
  // The unit is converted along with the sizes: 4 is micrometres, where the device said 3.
  EXPECT_EQ(plain.dimUnit, 4);
}

TEST_F(AdcModuleTest, Selecting) {
  struct Case {
    const char* port;
    const char* tryAddress;
    int32_t result;
    const char* address;
  };
  // A port that names no address works only with a try address, and text after an address makes
  // the port invalid rather than being trimmed.
  const Case cases[] = {
      {"IP_127.0.0.1", nullptr, 0, "127.0.0.1"},
      {"127.0.0.1", nullptr, 0, "127.0.0.1"},
      {"LPT1:", "127.0.0.1", 0, "127.0.0.1"},
      {"LPT1:", nullptr, OTZADC_ERROR_ADDRESS, ""},
      {"IP_127.0.0.1 ; rm", nullptr, OTZADC_ERROR_ADDRESS, ""},
      {nullptr, nullptr, OTZADC_ERROR_ADDRESS, ""},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh handle: the try address set for the third row would otherwise let the
    // fourth, which expects an error, succeed.
    OTZADC_CloseDevice(m_handle);
    m_handle = OTZADC_OpenDevice("", "", nullptr);
    if (c.tryAddress != nullptr) {
      ASSERT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_TRY_ADDRESS, c.tryAddress), 0);
    }
    EXPECT_EQ(Select(c.port), c.result) << (c.port ? c.port : "null");
    // Zeroed so that the comparison with "" holds for the rows where nothing is selected.
    char text[OTZADC_TEXT_BYTES] = {};
    const int32_t read = OTZADC_GetValueString(m_handle, OTZADC_KEY_NETWORK_ADDRESS, 0, text);
    EXPECT_EQ(read, c.result == 0 ? 0 : OTZADC_ERROR_NOT_SELECTED);
    EXPECT_STREQ(text, c.address);
  }
  // A device that does not answer.
  m_agent.failFrom = static_cast<int>(m_agent.requests.size()) + 1;
  // failFrom is one more than the requests counted so far, so it points at the next one. The port
  // is the valid default, which makes the expected code a device error and not an address error.
  EXPECT_EQ(Select(), OTZADC_ERROR_DEVICE);
}

TEST_F(AdcModuleTest, HandlesAndAttributes) {
  // SetAttribute takes an untyped pointer, so each variable must have the width the header gives
  // for its attribute: 16 bits for language and mode, 32 for timeout and retries.
  const uint16_t word = 3;
  const int32_t one = 1;
  const int32_t zero = 0;
  const int32_t tooLong = 3600;
  // The reserved argument has to be null; anything else gets no handle.
  EXPECT_EQ(OTZADC_OpenDevice("", "", reinterpret_cast<void*>(1)), nullptr);
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_LANG_ID, &word), 0);
  // Zero retries is a valid setting. The timeout has an upper limit, somewhere from 1 second up to
  // below 3600.
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_RETRIES, &zero), 0);
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_TIMEOUT, &one), 0);
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_TIMEOUT, &tooLong), OTZADC_ERROR_ARGUMENT);
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, "_OTZADC_Unknown", &word), OTZADC_ERROR_ARGUMENT);
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_MODE, nullptr), OTZADC_ERROR_ARGUMENT);
  const std::string longText(80, 'c');
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_COMMUNITY, longText.c_str()), OTZADC_ERROR_ARGUMENT);
  EXPECT_EQ(OTZADC_SetAttribute(m_handle, OTZADC_ATTR_TRY_ADDRESS, longText.c_str()), OTZADC_ERROR_ARGUMENT);
  // Two devices are apart; a closed handle is unknown.
  void* other = OTZADC_OpenDevice("", "", nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, m_handle);
  // The first close ends the handle. Later calls with the same pointer must answer an argument
  // error, just as null does.
  EXPECT_EQ(OTZADC_CloseDevice(other), 0);
  EXPECT_EQ(OTZADC_CloseDevice(other), OTZADC_ERROR_ARGUMENT);
  EXPECT_EQ(OTZADC_SetAttribute(other, OTZADC_ATTR_MODE, &word), OTZADC_ERROR_ARGUMENT);
  int16_t flag = 0;
  EXPECT_EQ(OTZADC_GetValueBoolean(other, "HardDisk", 0, &flag), OTZADC_ERROR_ARGUMENT);
  EXPECT_EQ(OTZADC_GetValueBoolean(nullptr, "HardDisk", 0, &flag), OTZADC_ERROR_ARGUMENT);
}

// A text of the device fills at most the buffer, terminated.
TEST_F(AdcModuleTest, TextsFitTheirBuffer) {
  m_agent.SetString(".1.3.6.1.2.1.1.5.0", std::string(300, 'n'));
  ASSERT_EQ(Select(), 0);
  // Eight guard bytes follow the buffer size the module assumes. The 300-character name must be
  // cut to 255 plus its terminator, leaving the first guard byte at 0x7f.
  char text[OTZADC_TEXT_BYTES + 8];
  std::memset(text, 0x7f, sizeof(text));
  ASSERT_EQ(OTZADC_GetValueString(m_handle, "SysName", 0, text), 0);
  EXPECT_EQ(std::strlen(text), static_cast<size_t>(OTZADC_TEXT_BYTES - 1));
  EXPECT_EQ(static_cast<unsigned char>(text[OTZADC_TEXT_BYTES]), 0x7f);
}

// The shipped module, loaded and freed as the driver does for each call,
// keeps itself loaded and its device open.
TEST(AdcModuleLoadTest, StaysInTheProcess) {
  // No agent is needed, since this test opens and closes a device but never selects one.
  ottest::ScopedMachineRoot root;
  HMODULE module = LoadLibraryExA("otadc.dll", nullptr, 0);
  ASSERT_NE(module, nullptr);
  using Open = void* (*)(const char*, const char*, void*);
  using Close = int32_t (*)(void*);
  const auto open = pal::ProcCast<Open>(GetProcAddress(module, "OTZADC_OpenDevice"));
  ASSERT_NE(open, nullptr);
  void* handle = open("", "", nullptr);
  ASSERT_NE(handle, nullptr);
  // Gives back the reference the load took. GetModuleHandleA adds none, so finding the module
  // afterwards shows that something else holds it.
  FreeLibrary(module);
  EXPECT_NE(GetModuleHandleA("otadc.dll"), nullptr);
  module = LoadLibraryExA("otadc.dll", nullptr, 0);
  ASSERT_NE(module, nullptr);
  // Looked up again after the second load: it has to accept the handle that the first load's open
  // returned.
  const auto close = pal::ProcCast<Close>(GetProcAddress(module, "OTZADC_CloseDevice"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close(handle), 0);
  EXPECT_EQ(close(handle), OTZADC_ERROR_ARGUMENT);
  FreeLibrary(module);
}

}  // namespace
