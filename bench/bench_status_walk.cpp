// A status walk of the whole device (ndq show, every section) over SNMPv1
// and over SNMPv3 authPriv (SHA/AES), against snmpd serving the device on a
// loopback port, side by side with snmpwalk and snmpbulkwalk of the subtrees
// the device serves. Every run is a child process, so each side pays its
// own start; the figures are the median of the runs.
//
//   bench_status_walk [RUNS]   (default 5)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mgmt/testing/SnmpTestAgents.h"
#include "tests/support/MachineRoot.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Command = std::vector<std::string>;

// Runs the command with its output thrown away; false unless it exits 0.
bool Run(const Command& command) {
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The median wall time (ms) of `runs` rounds of the commands; negative when
// one of them fails.
double Measure(const std::vector<Command>& commands, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    for (const Command& command : commands)
      if (!Run(command)) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  ottest::ScopedMachineRoot root;
  // The net-snmp tools read no configuration or MIBs of this machine's user.
  setenv("SNMPCONFPATH", root.Path().c_str(), 1);
  setenv("SNMP_PERSISTENT_DIR", root.Path().c_str(), 1);
  setenv("MIBS", "", 1);
  snmptest::SnmpdOptions options = snmptest::DeviceSnmpdOptions(root.Path());
  options.address = "127.0.0.1";
  options.port = 0;
  snmptest::SnmpdAgent agent;
  if (!agent.Start(options)) {
    std::fprintf(stderr, "bench_status_walk: snmpd: %s\n", agent.Error().c_str());
    return 1;
  }
  const std::string peer = agent.Address() + ":" + std::to_string(agent.Port());
  const snmptest::SnmpUser& user = snmptest::DeviceUsers()[0];
  const Command v1 = {"-v", "1", "-c", options.readCommunity};
  const Command v2c = {"-v", "2c", "-c", options.readCommunity};
  const Command v3 = {"-v", "3", "-u", user.name, "-l", "authPriv", "-a", user.auth,
                      "-A", user.authPhrase, "-x", user.priv, "-X", user.privPhrase};

  auto ndq = [&](const Command& security) {
    Command command = {ottest::BinaryDir() + "/bin/ndq"};
    command.insert(command.end(), security.begin(), security.end());
    command.insert(command.end(), {"--json", "show", peer});
    return std::vector<Command>{command};
  };
  auto tool = [&](const char* program, const Command& security) {
    std::vector<Command> commands;
    for (const snmptest::PassSubtree& subtree : options.subtrees) {
      Command command = {program, "-On", "-m", ""};
      command.insert(command.end(), security.begin(), security.end());
      command.insert(command.end(), {peer, subtree.prefix});
      commands.push_back(command);
    }
    return commands;
  };
  // ndq names its SNMPv3 user as the net-snmp tools do.
  const Command ndqV1 = {"-v", "1"};

  struct Row {
    const char* name;
    std::vector<Command> commands;
    double ms = 0;
  };
  std::vector<Row> rows = {
      {"ndq show, v1", ndq(ndqV1)},
      {"snmpwalk, v1", tool("/usr/bin/snmpwalk", v1)},
      {"snmpbulkwalk, v2c", tool("/usr/bin/snmpbulkwalk", v2c)},
      {"ndq show, v3 authPriv", ndq(v3)},
      {"snmpwalk, v3 authPriv", tool("/usr/bin/snmpwalk", v3)},
      {"snmpbulkwalk, v3 authPriv", tool("/usr/bin/snmpbulkwalk", v3)},
  };
  std::printf("status walk of %s, median of %d runs (subtrees:", peer.c_str(), runs);
  for (const snmptest::PassSubtree& subtree : options.subtrees) std::printf(" %s", subtree.prefix.c_str());
  std::printf(")\n");
  for (Row& row : rows) {
    row.ms = Measure(row.commands, runs);
    if (row.ms < 0) {
      std::fprintf(stderr, "bench_status_walk: %s failed\n", row.name);
      return 1;
    }
    std::printf("  %-28s %9.1f ms\n", row.name, row.ms);
  }
  std::printf("ratios (ndq / tool; below 1 is faster):\n");
  std::printf("  v1: ndq / snmpwalk %.2f, ndq / snmpbulkwalk %.2f\n", rows[0].ms / rows[1].ms, rows[0].ms / rows[2].ms);
  std::printf("  v3: ndq / snmpwalk %.2f, ndq / snmpbulkwalk %.2f\n", rows[3].ms / rows[4].ms, rows[3].ms / rows[5].ms);
  return 0;
}
