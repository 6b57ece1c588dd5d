// Run-time binding of the socket library and the IP helper, with stand-in
// modules that lack an entry point, refuse to load or count their use.

#include "mgmt/common/PmcSocketApi.h"

#include <gtest/gtest.h>

#include "mgmt/common/DataGramSocket.h"
#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/testing/PmcNetworkTestSupport.h"
#include "mgmt/testing/PmsTestSupport.h"

using pmstest::Ptr;

namespace {

using nettest::RefuseToLoad;

// Adds nothing to NetworkTest except a suite name of its own.
class SocketApiTest : public nettest::NetworkTest {};

TEST_F(SocketApiTest, BindsTheSocketLibraryOnceFromTheSystemFolder) {
  // Registered by its full path, the stand-in answers only a load by that path.
  pal::RegisterInProcessModule("C:\\Windows\\System32\\ws2_32.dll", nettest::CountingSocketLibrary());
  // Drops any earlier binding, so that the next load has to find the module registered above.
  Reset();
  ASSERT_EQ(pmc_socket_api_load(), 0);
  EXPECT_EQ(pal::InProcessModuleCounts("C:\\Windows\\System32\\ws2_32.dll").loads, 1);
  EXPECT_EQ(pmc_socket_api_load(), 0);
  // This also goes through pmc_socket_api_load, so the count below covers three calls.
  EXPECT_TRUE(pmc_socket_api_ipv6_ready());
  EXPECT_EQ(pal::InProcessModuleCounts("C:\\Windows\\System32\\ws2_32.dll").loads, 1) << "bound once";

  // Two network operations start and end the library once each.
  for (int i = 0; i < 2; ++i) {
    IPmcNetworkAddress::EProtocol protocol;
    ASSERT_EQ(pmc_get_address_protocol("::1", &protocol), 0);
  }
  // Two starts against a single load show that WSAStartup is paired with WSACleanup per operation,
  // while the binding is shared.
  EXPECT_EQ(nettest::StartCounts::Startups(), 2);
  EXPECT_EQ(nettest::StartCounts::Cleanups(), 2);
  EXPECT_TRUE(pmc_socket_api_unload());
  // The first unload already took the handle, so nothing is left to free.
  EXPECT_FALSE(pmc_socket_api_unload());
  EXPECT_FALSE(pal::InProcessModuleCounts("C:\\Windows\\System32\\ws2_32.dll").loaded);
}

TEST_F(SocketApiTest, MissingRequiredEntryPointFailsAndIsTriedAgain) {
  pmstest::ScopedLogCapture capture("socket");
  // "__WSAFDIsSet" is the last row of the required table, so the failure comes after all the other
  // required pointers were stored.
  StandIn("ws2_32.dll", nettest::Without(pal::BuiltInModuleExports("ws2_32.dll"), {"__WSAFDIsSet"}));
  pal::RegisterInProcessModule("wsock32.dll", {pal::Export("DllMain", &RefuseToLoad)});
  // The -1 is the code of set_api. A refused wsock32.dll would have led to -10, so the result also
  // shows that the fallback is not tried once ws2_32.dll has loaded.
  EXPECT_EQ(pmc_socket_api_load(), -1);
  // 127 is ERROR_PROC_NOT_FOUND.
  EXPECT_TRUE(capture.sink.Contains("[NPmcSocketAPI::set_api] fail GetProcAddress \"__WSAFDIsSet\": GetLastError()=127"));
  auto counts = pal::InProcessModuleCounts("ws2_32.dll");
  EXPECT_EQ(counts.loads, 1);
  EXPECT_EQ(counts.frees, 1) << "the module is not kept";
  EXPECT_FALSE(counts.loaded);
  // The start returns the binding's code before it gets to WSAStartup.
  EXPECT_EQ(pmc_socket_startup_v22(), -1);
  EXPECT_EQ(pal::InProcessModuleCounts("ws2_32.dll").loads, 2) << "the next use tries again";
  EXPECT_FALSE(pmc_socket_api_ipv6_ready());

  // Once the library is whole, the binding succeeds.
  pal::RegisterInProcessModule("ws2_32.dll", pal::BuiltInModuleExports("ws2_32.dll"));
  EXPECT_EQ(pmc_socket_api_load(), 0);
}

TEST_F(SocketApiTest, NoSocketLibraryAtAll) {
  StandIn("ws2_32.dll", {pal::Export("DllMain", &RefuseToLoad)});
  pal::RegisterInProcessModule("wsock32.dll", {pal::Export("DllMain", &RefuseToLoad)});
  EXPECT_EQ(pmc_socket_api_load(), -10);
  // The load's -10 passes through the start unchanged, which tells it apart from the -1 of a
  // failed WSAStartup.
  EXPECT_EQ(pmc_socket_startup_v11(), -10);
  EXPECT_FALSE(pmc_socket_api_ipv6_ready()) << "which selects the legacy helper";
  DataGramSocket* socket = nullptr;
  EXPECT_EQ(pmc_create_datagram_socket(IPmcNetworkAddress::PROTOCOL_IPV4, &socket), -10);
  EXPECT_EQ(socket, nullptr);
}

TEST_F(SocketApiTest, OlderSocketLibraryStandsInForTheMissingOne) {
  StandIn("ws2_32.dll", {pal::Export("DllMain", &RefuseToLoad)});
  // The first optional look-up, getaddrinfo, fails with ERROR_PROC_NOT_FOUND, so set_api returns 0
  // and leaves the name flag false.
  pal::RegisterInProcessModule("wsock32.dll", nettest::Without(pal::BuiltInModuleExports("wsock32.dll"),
                                                               {"getaddrinfo", "getnameinfo", "freeaddrinfo"}));
  EXPECT_EQ(pmc_socket_api_load(), 0);
  EXPECT_FALSE(pmc_socket_api_ipv6_ready()) << "no name functions: legacy helper";
  EXPECT_EQ(pal::InProcessModuleCounts("wsock32.dll").loads, 1);
}

TEST_F(SocketApiTest, FailingStartupIsLoggedAndReturned) {
  pmstest::ScopedLogCapture capture("socket");
  static auto refuse = [](WORD, LPWSADATA) -> int {
    WSASetLastError(WSASYSNOTREADY);
    return WSASYSNOTREADY;
  };
  // Converts the lambda to a plain function pointer, the form in which an export is replaced.
  int (*refuseFn)(WORD, LPWSADATA) = refuse;
  StandIn("ws2_32.dll", nettest::Replacing(pal::BuiltInModuleExports("ws2_32.dll"), "WSAStartup", refuseFn));
  EXPECT_EQ(pmc_socket_startup_v11(), -1);
  // 10091 is WSASYSNOTREADY.
  EXPECT_TRUE(capture.sink.Contains("fail WSAStartup(1.1). WSAGetLastError()=10091"));
  EXPECT_EQ(pmc_socket_startup_v22(), -1);
  EXPECT_TRUE(capture.sink.Contains("fail WSAStartup(2.2). WSAGetLastError()=10091"));
}

TEST_F(SocketApiTest, IpHelperWithoutRouteLookUpStillGivesAdapterLists) {
  pmstest::ScopedLogCapture capture("socket");
  pal::SetScriptedNetwork(nettest::OfficeNetwork());
  StandIn("iphlpapi.dll", nettest::Without(pal::BuiltInModuleExports("iphlpapi.dll"), {"GetBestInterfaceEx"}));
  CPmcAdapterInfo info;
  // Loads the helper; the missing entry is only logged, so the result is still 0.
  ASSERT_EQ(info.is_available(), 0);
  EXPECT_TRUE(capture.sink.Contains("[NPmcIpHelpAPI::set_api] fail GetProcAddress \"GetBestInterfaceEx\""));
  EXPECT_EQ(NPmcIpHelpAPI::GetBestInterfaceEx, nullptr);
  IP_ADAPTER_INFO* first = nullptr;
  ASSERT_EQ(info.get_adapters_info(&first), 0);
  EXPECT_STREQ(first->AdapterName, "{ETH}");
  IP_ADAPTER_ADDRESSES* v6 = nullptr;
  ASSERT_EQ(info.get_adapter_addresses(&v6), 0);
  EXPECT_NE(v6, nullptr);

  // An IPv6 route look-up is not possible without it.
  IPmcNetworkAddress* destination = pmc_create_network_address_from_text("2001:db8::99", 161, nullptr);
  IPmcNetworkAddress* local = nullptr;
  // The missing look-up surfaces as the helper's own code -5, and the output stays null.
  EXPECT_EQ(pmc_get_network_helper(nullptr)->get_local_address_for(destination, &local), -5);
  destination->release();
  EXPECT_EQ(local, nullptr);
}

TEST_F(SocketApiTest, AdapterListsReportWhatIsMissing) {
  StandIn("iphlpapi.dll", {pal::Export("DllMain", &RefuseToLoad)});
  CPmcAdapterInfo info;
  EXPECT_EQ(info.is_available(), -10);
  IP_ADAPTER_INFO* first = nullptr;
  // The query does not try to load again; it finds a null pointer and returns -10.
  EXPECT_EQ(info.get_adapters_info(&first), -10);

  StandIn("iphlpapi.dll", nettest::Without(pal::BuiltInModuleExports("iphlpapi.dll"), {"GetAdaptersInfo"}));
  // Available means that the module loaded, not that each entry exists, so the IPv4 query below
  // still returns -10.
  ASSERT_EQ(info.is_available(), 0);
  EXPECT_EQ(info.get_adapters_info(&first), -10);
  pal::SetScriptedNetwork({{nettest::OfficeNetwork().adapters[0]}, {}});
  IP_ADAPTER_ADDRESSES* v6 = nullptr;
  EXPECT_EQ(info.get_adapter_addresses(&v6), 0) << "the loopback adapter has ::1";
  pal::SetScriptedNetwork({});
  // The size query answers with something other than ERROR_BUFFER_OVERFLOW, so the call ends
  // before any buffer is allocated.
  EXPECT_EQ(info.get_adapter_addresses(&v6), -7) << "no adapters: ERROR_NO_DATA";
}

TEST_F(SocketApiTest, LibraryLoadModes) {
  EXPECT_EQ(pmc_load_library(nullptr, 0), nullptr);
  for (int mode : {0, 1, 2}) {
    HMODULE module = pmc_load_library("ws2_32.dll", mode);
    ASSERT_NE(module, nullptr) << mode;
    // Frees each load at once, so the modes are tried one after the other with balanced
    // references.
    EXPECT_EQ(pmc_free_library(module, 0), TRUE);
  }
  HMODULE module = pmc_load_library("ws2_32.dll", 0);
  EXPECT_EQ(pmc_free_library(module, 1), TRUE) << "an NT platform frees";
  // The handle was already freed above; this is harmless because an unknown mode returns before
  // the handle is used.
  EXPECT_EQ(pmc_free_library(module, 7), 0) << "another mode does nothing";
  // Mode 0 gives null only after both ways of loading have failed.
  EXPECT_EQ(pmc_load_library("no-such-library.dll", 0), nullptr);
}

}  // namespace
