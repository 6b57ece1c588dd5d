// A device's answers are outside input: whatever values, types and rows a
// device (or something answering as one) returns, the library's status,
// tray, option, job and discovery decoders, and the device-configuration
// module above them, answer with codes and records inside their fields.
//
// The device is the tests' in-process agent over the end-to-end device's
// data; the fuzzer's bytes change its objects one by one, add rows, answer
// discoveries and write the machine's credential settings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mgmt/adc/OTZADC.h"
#include "mgmt/ndq/NDQ.h"
#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/testing/NDQReadAll.h"
#include "mgmt/testing/NDQTestAgent.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/FuzzInput.h"

namespace {

// Aborts instead of returning a failure, so the fuzzer stops and keeps the input that broke the
// expectation; unlike assert, it also works in builds that define NDEBUG.
void Check(bool condition) {
  if (!condition) std::abort();
}

ndqtest::TestAgent* g_device = nullptr;  // the fixture's device, copied for each input
std::vector<std::string> g_names;       // its objects' names, in file order

// A dotted name of the bytes: "1.3.6" and one arc each.
std::string DottedOf(const std::vector<uint8_t>& bytes) {
  // Bytes {4, 1} give "1.3.6.4.1" and no bytes give plain "1.3.6"; an arc made here is at most
  // 255.
  std::string text = "1.3.6";
  for (uint8_t byte : bytes) text += "." + std::to_string(byte);
  return text;
}

// Applies one change read from the input: two bytes pick the object, one the operation, one the
// length of the payload that follows. The modulo needs g_names to be non-empty, which
// LLVMFuzzerInitialize ensures by adding two names of its own.
void Change(ndqtest::TestAgent& device, ottest::FuzzInput& input) {
  const std::string& name = g_names[(input.Byte() | input.Byte() << 8) % g_names.size()];
  const uint8_t op = input.Byte();
  const std::vector<uint8_t> bytes = input.Bytes(input.Byte() % 80);
  uint32_t number = 0;
  // The first four payload bytes, lowest first: {0x10, 0x27} gives 0x2710, or 10000. A shorter
  // payload leaves the upper bytes zero.
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) number |= uint32_t{bytes[i]} << (8 * i);
  switch (op % 9) {
    case 0: device.Erase(name); break;
    // The cast makes numbers from 0x80000000 up negative, so signed objects get values below zero
    // too.
    case 1: device.SetInteger(name, static_cast<int32_t>(number)); break;
    case 2: device.SetGauge(name, number); break;
    case 3: device.SetOctets(name, bytes); break;
    case 4: device.SetNull(name); break;
    case 5: device.SetOid(name, DottedOf(bytes)); break;
    // Another row beside the object's: its last arc changed.
    case 6: device.SetOctets(name.substr(0, name.rfind('.')) + "." + std::to_string(number % 70000), bytes); break;
    // With name "1.3.6.1.2.1.1.5.0" and number 7 this sets "1.3.6.1.2.1.1.5.7". The modulo allows
    // arcs up to 69999, so some rows have an index that does not fit in 16 bits.
    case 7: device.SetInteger(name.substr(0, name.rfind('.')) + "." + std::to_string(number % 70000),
                              static_cast<int32_t>(number)); break;
    // Changes no object but queues a discovery answer; op 17 answers as 127.0.0.18. A non-empty
    // queue is also what makes LLVMFuzzerTestOneInput run the discovery.
    default: device.broadcastAnswers.emplace_back("127.0.0." + std::to_string(1 + op % 200), DottedOf(bytes)); break;
  }
}

// The machine's credential settings, any type and length.
void WriteSettings(ottest::FuzzInput& input) {
  static constexpr const char* kValues[] = {"UsmUserName", "UsmAuthPassPhrase", "UsmPrivPassPhrase", "ReadCommunity",
                                            "WriteCommunity"};
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kNDQSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  const uint8_t which = input.Byte();
  const DWORD type = input.Byte() % 2 == 0 ? REG_SZ : REG_BINARY;
  // At most 765 bytes, more than one input byte could ask for by itself.
  const size_t length = input.Byte() * 3u;
  std::vector<uint8_t> bytes = input.Bytes(length);
  // The bytes are stored as they come, with no terminating zero added even for REG_SZ, so the
  // reader has to cope with an unterminated string.
  RegSetValueExA(key, kValues[which % std::size(kValues)], 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  NDQDefaultCredentials credentials;
  ndq_get_default_credentials(&credentials);
  // memchr stays within the field, where strlen would run past the end of an unterminated one.
  Check(std::memchr(credentials.userName, 0, sizeof credentials.userName) != nullptr);
  Check(std::memchr(credentials.readCommunity, 0, sizeof credentials.readCommunity) != nullptr);
}

// The device-configuration module's reads, as the driver asks them.
void ReadThroughModule() {
  void* handle = OTZADC_OpenDevice("", "", nullptr);
  if (handle == nullptr) return;
  const uint16_t mode = 1;
  OTZADC_SetAttribute(handle, OTZADC_ATTR_MODE, &mode);
  if (OTZADC_SelectDevice(handle, nullptr, "IP_127.0.0.1", "OT MultiOffice 6500", "") == 0) {
    int16_t flag = 0;
    int32_t number = 0;
    char text[OTZADC_TEXT_BYTES];
    for (const char* key : {"HardDisk", "FinisherBooklet", "DuplexModule", "OutTrayMailBox"})
      OTZADC_GetValueBoolean(handle, key, 0, &flag);
    for (const char* key : {"FinisherType", "MemorySizeInMByte", "NumberOfInputTray", "FAXMaxSpeedDial"})
      OTZADC_GetValueInteger(handle, key, 0, &number);
    for (uint16_t index = 0; index < 3; ++index) {
      for (const char* key : {"InputTrayName", "SysName", "PrinterRomVersion", OTZADC_KEY_NETWORK_ADDRESS}) {
        // The text is examined only after a successful call, because the buffer is never
        // initialised here.
        if (OTZADC_GetValueString(handle, key, index, text) == 0) Check(std::memchr(text, 0, sizeof text) != nullptr);
      }
    }
    int32_t trays = 0;
    if (OTZADC_GetNumberOfInputTrayInfo(handle, &trays) == 0) {
      // The count derives from device answers; the cap of 40 bounds the time one input takes and
      // keeps the index well inside uint16_t.
      for (int32_t i = 0; i < trays && i < 40; ++i) {
        NDQInputTrayInfo tray{};
        OTZADC_GetInputTrayInfo(handle, static_cast<uint16_t>(i), &tray);
      }
    }
    if (OTZADC_GetNumberOfInputTrayInfoEx(handle, &trays) == 0) {
      for (int32_t i = 0; i < trays && i < 40; ++i) {
        NDQInputTrayInfoEx tray{};
        OTZADC_GetInputTrayInfoEx(handle, static_cast<uint16_t>(i), &tray);
      }
    }
  }
  // Reached whether or not the device could be selected, so the handle is released on both paths.
  OTZADC_CloseDevice(handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("ndqdevice");
  g_device = new ndqtest::TestAgent;
  const std::string data = ottest::SourceDir() + "/testdata/snmp/ndq_device.snmpdata";
  // Without the fixture's data each input would run against a nearly empty device and test little,
  // so a failed load ends the run at once.
  if (!g_device->Load(data)) std::abort();
  g_device->SetOid("1.3.6.1.2.1.1.2.0", NDQ_MAKER_PRIVATE_ARC ".1.1.2");
  g_device->SetString("1.3.6.1.2.1.1.5.0", "vorkan3-lab");
  std::ifstream lines(data);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] != '#') g_names.push_back(line.substr(0, line.find(' ')));
  // These two objects are set in code above, so they are listed by hand for Change to be able to
  // pick them.
  g_names.push_back("1.3.6.1.2.1.1.2.0");
  g_names.push_back("1.3.6.1.2.1.1.5.0");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ottest::FuzzInput input(data, size);
  // Changes go to a copy, so one input's edits to the objects do not carry over to the next.
  ndqtest::TestAgent device = *g_device;
  // Each of the low four bits switches one thing: SNMPv1 behaviour, a binding limit, the settings
  // write and the module's reads.
  const uint8_t head = input.Byte();
  device.v1 = (head & 1) != 0;
  // The limit lies between 1 and 7: head 2 gives 3, head 10 gives 4.
  if ((head & 2) != 0) device.maxBindings = 1 + head % 7;
  if ((head & 4) != 0) WriteSettings(input);
  for (int changes = 0; changes < 24 && !input.Done(); ++changes) Change(device, input);
  // Declared after device, so it is destroyed first and its pointer never outlives the agent; it
  // stays in force through the module's reads at the end.
  ndqtest::ScopedTestAgent scope(&device);

  NDQHANDLE context = nullptr;
  if (NDQInit(&context) != 0) return 0;
  int32_t found = 0;
  if (!device.broadcastAnswers.empty() && NDQFindDeviceSNMP(context, "127.0.0.255", 1, 100, 0, &found) == 0) {
    char address[64], model[64], sysObjectID[64];
    uint8_t flag = 0;
    // Stops at the first result other than 1, and after 64 records in any case.
    for (int i = 0; i < 64 && NDQGetDeviceNext(context, address, model, &flag, sysObjectID) == 1; ++i) {
      Check(std::memchr(address, 0, sizeof address) != nullptr && std::memchr(model, 0, sizeof model) != nullptr &&
            std::memchr(sysObjectID, 0, sizeof sysObjectID) != nullptr);
    }
  }
  // What ReadAll returns is ignored: any codes will do here, and only a crash or a failed check
  // counts.
  if (NDQInitDevice(context, "127.0.0.1", 1, 100, 0) == 0) ndqtest::ReadAll(context);
  NDQUnInit(context);
  if ((head & 8) != 0) ReadThroughModule();
  return 0;
}
