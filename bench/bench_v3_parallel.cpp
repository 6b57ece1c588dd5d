// SNMPv3 requests of several threads at once: eight threads each poll an
// agent of their own (snmpd on a loopback port, user SHA/AES at authPriv);
// the eighth agent answers only after 500 ms. The seven fast threads' rate
// of requests is measured without the slow one and with it, side by side:
// one slow device must not hold the others back.
//
//   bench_v3_parallel [SECONDS]   (default 2 per run)


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mgmt/ndq/PmcGetData.h"
#include "mgmt/testing/SnmpTestAgents.h"
#include "tests/support/MachineRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFast = 7;
constexpr auto kSlowAnswer = std::chrono::milliseconds(500);

// Passes each request on to an agent and its answer back, late.
class SlowRelay {
 public:
  explicit SlowRelay(const snmptest::SnmpdAgent& agent)
      : m_link(agent.Address(), agent.Port()), m_relay({"127.0.0.1"}, 0) {
    m_relay.SetHandler([this](const snmptest::Request& request) {
      std::vector<snmptest::Reply> replies;
      snmptest::Bytes answer = m_link.Ask(request.bytes);
      if (answer.empty()) return replies;
      std::this_thread::sleep_for(kSlowAnswer);
      replies.push_back({0, false, std::move(answer)});
      return replies;
    });
  }
  ~SlowRelay() { m_relay.SetHandler({}); }
  bool Ok() const { return m_link.Ok() && m_relay.Ok(); }
  uint16_t Port() const { return m_relay.Port(); }

 private:
  snmptest::AgentLink m_link;
  snmptest::ScriptedAgent m_relay;
};

// One GET of sysName over SNMPv3; true when it was answered.
bool Poll(const std::string& address, uint16_t port, int32_t timeoutMs) {
  const snmptest::SnmpUser& user = snmptest::DeviceUsers()[0];
  PmcUsmValues usm;
  usm.userName = user.name;
  usm.securityLevel = 2;
  usm.authProtocol = 2;
  usm.privProtocol = 2;
  usm.authPassPhrase = user.authPhrase;
  usm.privPassPhrase = user.privPhrase;
  IPmcGetData* request = pmc_create_get_data(nullptr);
  if (request == nullptr) return false;
  char name[256] = {};
  bool ok = request->init(address.c_str(), IPmcNetworkAddress::PROTOCOL_IPV4, port, 2, usm,
                          static_cast<uint32_t>(timeoutMs), 0, 0) == 0 &&
            request->add_oid_string("1.3.6.1.2.1.1.5", true) == 0 && request->get_string(name, sizeof(name)) == 0;
  request->release();
  return ok;
}

struct Result {
  double fastRate = 0;  // requests per second, all fast threads together
  long failures = 0;
  long slowAnswers = 0;
};

Result Run(const std::vector<uint16_t>& fastPorts, const std::string& address, uint16_t slowPort, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<long> done{0};
  std::atomic<long> failed{0};
  std::atomic<long> slow{0};
  std::vector<std::thread> threads;
  for (uint16_t port : fastPorts) {
    threads.emplace_back([&, port] {
      while (!stop.load()) {
        if (Poll(address, port, 2000))
          done.fetch_add(1);
        else
          failed.fetch_add(1);
      }
    });
  }
  if (slowPort != 0) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        if (Poll(address, slowPort, 3000)) slow.fetch_add(1);
      }
    });
  }
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long count = done.load();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  stop.store(true);
  for (std::thread& thread : threads) thread.join();
  return Result{count / elapsed, failed.load(), slow.load()};
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 && argv[1][0] != '-' ? std::atof(argv[1]) : 2.0;
  ottest::ScopedMachineRoot root;
  std::vector<std::unique_ptr<snmptest::SnmpdAgent>> agents;
  snmptest::SnmpdOptions options = snmptest::DefaultSnmpdOptions();
  options.users = snmptest::DeviceUsers();
  for (int i = 0; i < kFast + 1; ++i) {
    agents.push_back(std::make_unique<snmptest::SnmpdAgent>());
    if (!agents.back()->Start(options)) {
      std::fprintf(stderr, "bench_v3_parallel: %s\n", agents.back()->Error().c_str());
      return 1;
    }
  }
  SlowRelay slow(*agents.back());
  if (!slow.Ok()) {
    std::fprintf(stderr, "bench_v3_parallel: no relay for the slow agent\n");
    return 1;
  }
  std::vector<uint16_t> fastPorts;
  for (int i = 0; i < kFast; ++i) fastPorts.push_back(agents[i]->Port());
  const std::string address = agents[0]->Address();

  // Every agent once, so that engines and users are known before timing.
  for (uint16_t port : fastPorts) Poll(address, port, 2000);
  Poll(address, slow.Port(), 3000);

  // Alternating runs, and the median of each kind: a shared machine's load
  // moves more than the effect measured.
  constexpr int kRounds = 5;
  std::vector<Result> alones;
  std::vector<Result> withSlows;
  for (int round = 0; round < kRounds; ++round) {
    alones.push_back(Run(fastPorts, address, 0, seconds));
    withSlows.push_back(Run(fastPorts, address, slow.Port(), seconds));
  }
  auto median = [](std::vector<Result> results) {
    std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.fastRate < b.fastRate; });
    return results[results.size() / 2];
  };
  const Result alone = median(alones);
  const Result withSlow = median(withSlows);
  std::printf("SNMPv3 GET, %d threads each polling its own agent, median of %d alternating runs of %.1f s\n", kFast,
              kRounds, seconds);
  std::printf("%-34s %12s %12s\n", "", "requests/s", "failures");
  std::printf("%-34s %12.1f %12ld\n", "7 fast agents alone", alone.fastRate, alone.failures);
  std::printf("%-34s %12.1f %12ld\n", "7 fast agents + 1 answering late", withSlow.fastRate, withSlow.failures);
  std::printf("ratio with/without the slow agent: %.2f (slow agent answered %ld times)\n",
              alone.fastRate > 0 ? withSlow.fastRate / alone.fastRate : 0.0, withSlow.slowAnswers);
  return 0;
}
