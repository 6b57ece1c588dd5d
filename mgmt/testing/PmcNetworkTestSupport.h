#pragma once
// Helpers of the network services' tests: a fixture that leaves the
// process-wide bindings, helper and local network information as it found
// them, stand-in copies of the system modules with entry points dropped or
// replaced, and counters of socket-library starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include "mgmt/common/PmcLocalNetInfo.h"
#include "mgmt/common/PmcNetworkHelper.h"
#include "mgmt/common/PmcSocketApi.h"
#include <iphlpapi.h>
#include <libloaderapi.h>
#include <winsock2.h>
#include "tests/support/MachineRoot.h"

namespace nettest {

// A module entry that refuses DLL_PROCESS_ATTACH: the module fails to load.
inline BOOL WINAPI RefuseToLoad(HINSTANCE, DWORD reason, LPVOID) { return reason != DLL_PROCESS_ATTACH; }

using Exports = std::vector<pal::ModuleExport>;

inline Exports Without(Exports exports, std::initializer_list<const char*> names) {
  for (const char* name : names)
    std::erase_if(exports, [name](const pal::ModuleExport& e) { return e.name == name; });
  return exports;
}

template <class Fn>
Exports Replacing(Exports exports, const char* name, Fn* fn) {
  for (auto& e : exports)
    if (e.name == name) e.proc = pal::ProcCast<FARPROC>(fn);
  return exports;
}

// Counts the starts and ends of the socket library made through a stand-in.
struct StartCounts {
  static std::atomic<int>& Startups() {
    static std::atomic<int> count{0};
    return count;
  }
  static std::atomic<int>& Cleanups() {
    static std::atomic<int> count{0};
    return count;
  }
  static int WSAAPI Startup(WORD version, LPWSADATA data) {
    ++Startups();
    return WSAStartup(version, data);
  }
  static int WSAAPI Cleanup() {
    ++Cleanups();
    return WSACleanup();
  }
};

// The socket library with counted starts and ends.
inline Exports CountingSocketLibrary() {
  Exports exports = pal::BuiltInModuleExports("ws2_32.dll");
  exports = Replacing(exports, "WSAStartup", &StartCounts::Startup);
  return Replacing(exports, "WSACleanup", &StartCounts::Cleanup);
}

// Every test starts with unbound libraries, no helper and no local network
// information, and leaves them so; nothing may leave the machine.
class NetworkTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    Reset();
    pal::SetLoopbackOnlyNetwork(true);
    m_refused = pal::RefusedNetworkSends();
    StartCounts::Startups() = 0;
    StartCounts::Cleanups() = 0;
  }
  void TearDown() override {
    EXPECT_EQ(pal::RefusedNetworkSends(), m_refused) << "nothing tried to leave the machine";
    pal::SetLoopbackOnlyNetwork(false);
    Reset();
    pal::UnregisterAllInProcessModules();
    pal::ClearScriptedNetwork();
    pal::ClearScriptedHosts();
  }
  static void Reset() {
    pmc_local_net_info_shutdown();
    pmc_release_network_helper();
    pmc_network_api_reset_for_test();
  }
  // Stands a module in for a system library and starts afresh.
  static void StandIn(const char* name, Exports exports) {
    pal::RegisterInProcessModule(name, std::move(exports));
    Reset();
  }

  int m_refused = 0;
};

// The office network of the tests: loopback, one Ethernet adapter with two
// IPv4 and two IPv6 addresses, and a tunnel.
inline pal::ScriptedNetwork OfficeNetwork() {
  pal::ScriptedNetwork network;
  network.adapters = {
      {"{LOOPBACK}", "Loopback Pseudo-Interface 1", 1, IF_TYPE_SOFTWARE_LOOPBACK, {}, {"127.0.0.1/8", "::1/128"}, 65536},
      {"{ETH}", "Office NIC", 7, IF_TYPE_ETHERNET_CSMACD, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
       {"192.168.5.10/24", "192.168.6.10/24", "fe80::21a:2bff:fe3c:4d5e%7/64", "2001:db8::10/64"}, 1500},
      {"{TUNNEL}", "Teredo Tunneling Pseudo-Interface", 9, IF_TYPE_TUNNEL, {0, 0, 0, 0, 0, 0}, {"2001:db8:ffff::1/64"},
       1280},
  };
  return network;
}

}  // namespace nettest
