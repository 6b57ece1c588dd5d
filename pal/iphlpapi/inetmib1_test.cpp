// The built-in MIB-II extension agent, queried in-process as the SNMP
// service would: names and values are GlobalAlloc blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <iphlpapi.h>
#include <snmp.h>
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

// Loads the extension agent by name for each test, binds its entry points and initialises it over
// a scripted network of two adapters, loopback at index 1 and Ethernet at index 3. The tests then
// send it GET, GETNEXT and SET requests through binding lists whose memory they own. SetName fills
// a binding before a request and Free releases whatever the binding holds afterwards, so the two
// come in pairs. The script is process-wide state, which is why TearDown clears it.
class ExtensionAgentTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_NE(m_module, nullptr);
    init = pal::ProcCast<PFNSNMPEXTENSIONINIT>(GetProcAddress(m_module, "SnmpExtensionInit"));
    query = pal::ProcCast<PFNSNMPEXTENSIONQUERY>(GetProcAddress(m_module, "SnmpExtensionQuery"));
    ASSERT_TRUE(init && query);
    ASSERT_TRUE(GetProcAddress(m_module, "SnmpExtensionInitEx") && GetProcAddress(m_module, "SnmpExtensionTrap"));
    // The index gap between 1 and 3 lets a walk show that rows are named by interface index, not
    // by position.
    pal::ScriptedNetwork network;
    network.adapters = {
        {"lo", "Loopback", 1, IF_TYPE_SOFTWARE_LOOPBACK, {}, {"127.0.0.1/8"}, 65536},
        {"eth0", "Office NIC", 3, IF_TYPE_ETHERNET_CSMACD, {1, 2, 3, 4, 5, 6}, {"192.168.5.10/24"}, 1500},
    };
    pal::SetScriptedNetwork(network);
    // A non-null start value makes it visible that the agent itself writes null here, meaning it
    // has no trap event.
    HANDLE trap = reinterpret_cast<HANDLE>(1);
    AsnObjectIdentifier region{};
    ASSERT_TRUE(init(GetTickCount(), &trap, &region));
    EXPECT_EQ(trap, nullptr);
    EXPECT_EQ(Name(region), "1.3.6.1.2.1");
  }
  void TearDown() override {
    pal::ClearScriptedNetwork();
    FreeLibrary(m_module);
  }

  static std::string Name(const AsnObjectIdentifier& oid) {
    std::string text;
    // The separator goes before each part but the first, so {1, 3, 6} gives "1.3.6" and an empty
    // name gives "".
    for (UINT i = 0; i < oid.idLength; ++i) text += (i ? "." : "") + std::to_string(oid.ids[i]);
    return text;
  }

  // A binding list of one name, allocated as the agent requires.
  static void SetName(SnmpVarBind& binding, std::vector<UINT> ids) {
    binding.name.ids = static_cast<UINT*>(GlobalAlloc(GPTR, ids.size() * sizeof(UINT)));
    std::copy(ids.begin(), ids.end(), binding.name.ids);
    binding.name.idLength = static_cast<UINT>(ids.size());
    binding.value.asnType = ASN_NULL;
  }
  static void Free(SnmpVarBind& binding) {
    GlobalFree(binding.name.ids);
    // The stream is a separate block only for the string types, and only when marked dynamic; for
    // an integer the same union bytes hold a number, not a pointer.
    if ((binding.value.asnType == ASN_OCTETSTRING || binding.value.asnType == ASN_IPADDRESS) &&
        binding.value.asnValue.string.dynamic)
      GlobalFree(binding.value.asnValue.string.stream);
    // Clearing the binding drops the freed pointers, so it can go straight back into SetName.
    binding = SnmpVarBind{};
  }

  HMODULE m_module = LoadLibraryW(W("inetmib1.dll"));
  PFNSNMPEXTENSIONINIT init = nullptr;
  PFNSNMPEXTENSIONQUERY query = nullptr;
};

TEST_F(ExtensionAgentTest, GetAndWalkTheInterfaceTable) {
  SnmpVarBind binding{};
  SnmpVarBindList list{&binding, 1};
  // Starting at -1 shows that the agent writes the status even on success.
  AsnInteger32 status = -1, index = -1;
  // The closing 0 is the instance of a scalar; ifNumber counts both adapters, loopback included.
  SetName(binding, {1, 3, 6, 1, 2, 1, 2, 1, 0});
  ASSERT_TRUE(query(SNMP_PDU_GET, &list, &status, &index));
  EXPECT_EQ(status, SNMP_ERRORSTATUS_NOERROR);
  EXPECT_EQ(binding.value.asnType, ASN_INTEGER);
  EXPECT_EQ(binding.value.asnValue.number, 2) << "ifNumber";
  Free(binding);

  // This names the column without a row, so the first GETNEXT lands on its first row.
  SetName(binding, {1, 3, 6, 1, 2, 1, 2, 2, 1, 2});  // ifDescr
  std::vector<std::string> descriptions;
  // The bound ends the test if the agent keeps returning names in the column; two rows and the
  // step out of it need three turns.
  for (int step = 0; step < 10; ++step) {
    ASSERT_TRUE(query(SNMP_PDU_GETNEXT, &list, &status, &index));
    ASSERT_EQ(status, SNMP_ERRORSTATUS_NOERROR);
    // rfind with position 0 tests for a prefix. The dot at its end keeps a column such as 20 from
    // passing as column 2.
    if (Name(binding.name).rfind("1.3.6.1.2.1.2.2.1.2.", 0) != 0) break;
    ASSERT_EQ(binding.value.asnType, ASN_OCTETSTRING);
    EXPECT_TRUE(binding.value.asnValue.string.dynamic);
    descriptions.emplace_back(reinterpret_cast<char*>(binding.value.asnValue.string.stream),
                              binding.value.asnValue.string.length);
  }
  EXPECT_EQ(descriptions, (std::vector<std::string>{"Loopback", "Office NIC"}));
  EXPECT_EQ(Name(binding.name), "1.3.6.1.2.1.2.2.1.3.1") << "the walk moves on to ifType";
  Free(binding);
}

TEST_F(ExtensionAgentTest, RouteWalkEndsBeyondTheTable) {
  SnmpVarBind bindings[2] = {};
  SnmpVarBindList list{bindings, 2};
  // Two columns walked in step, so both bindings describe the same route after a request.
  SetName(bindings[0], {1, 3, 6, 1, 2, 1, 4, 21, 1, 1});   // ipRouteDest
  SetName(bindings[1], {1, 3, 6, 1, 2, 1, 4, 21, 1, 11});  // ipRouteMask
  AsnInteger32 status = 0, index = 0;
  std::vector<std::string> rows;
  for (int step = 0; step < 20; ++step) {
    ASSERT_TRUE(query(SNMP_PDU_GETNEXT, &list, &status, &index));
    ASSERT_EQ(status, SNMP_ERRORSTATUS_NOERROR);
    if (Name(bindings[0].name).rfind("1.3.6.1.2.1.4.21.1.1.", 0) != 0) break;
    const BYTE* dest = bindings[0].value.asnValue.string.stream;
    const BYTE* mask = bindings[1].value.asnValue.string.stream;
    rows.push_back(std::to_string(dest[0]) + "." + std::to_string(dest[3]) + "/" + std::to_string(mask[3]));
  }
  // Subnet and host routes of both addresses, by destination.
  EXPECT_EQ(rows, (std::vector<std::string>{"127.0/0", "127.1/255", "192.0/0", "192.10/255"}));
  Free(bindings[0]);
  Free(bindings[1]);

  SnmpVarBind last{};
  SnmpVarBindList one{&last, 1};
  SetName(last, {1, 3, 6, 1, 2, 1, 4, 23, 0});
  ASSERT_TRUE(query(SNMP_PDU_GETNEXT, &one, &status, &index));
  EXPECT_EQ(status, SNMP_ERRORSTATUS_NOSUCHNAME) << "the end of the view";
  // The error index counts bindings from 1, so it names the single one in the list.
  EXPECT_EQ(index, 1);
  ASSERT_TRUE(query(SNMP_PDU_SET, &one, &status, &index));
  EXPECT_EQ(status, SNMP_ERRORSTATUS_READONLY);
  EXPECT_FALSE(query(SNMP_PDU_GET, nullptr, &status, &index));
  Free(last);
}

}  // namespace
