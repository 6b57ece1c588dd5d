#pragma once
// A real SNMP agent for the management library's end-to-end tests: snmpd on
// a loopback address of its own (port 161, as the library always asks
// there), told to read no system configuration and to keep its persistent
// state in the test's folder, serving the device data of
// testdata/snmp/ndq_device.txt through pass_persist, with the SNMPv3 users
// below. A silent "agent" is a socket bound to a loopback address that
// never answers.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/MachineRoot.h"

namespace ndqtest {

struct SnmpUser {
  const char* name;
  const char* auth;  // MD5 or SHA
  const char* authPhrase;
  const char* priv;  // DES, AES or empty for authNoPriv
  const char* privPhrase;
};

inline const std::vector<SnmpUser>& AgentUsers() {
  static const std::vector<SnmpUser> users = {
      {"ndqsha", "SHA", "sha-auth-phrase", "AES", "aes-priv-phrase"},
      {"ndqmd5", "MD5", "md5-auth-phrase", "DES", "des-priv-phrase"},
      {"ndqauth", "SHA", "auth-only-phrase", "", ""},
      // The library's built-in default user.
      {"Kporters", "MD5", "k7PlonGav2wiTsob9meQ", "DES", "ZebO4nirLop8quaWet3s"},
  };
  return users;
}

// A loopback address of this process's own, free on port 161.
inline std::string FreeLoopbackAddress(int salt) {
  const unsigned pid = static_cast<unsigned>(getpid());
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    const unsigned value = pid * 7 + static_cast<unsigned>(salt) * 131 + attempt * 977;
    const std::string address = "127." + std::to_string(100 + value % 100) + "." +
                                std::to_string((value / 100) % 250 + 1) + "." + std::to_string((value / 25000) % 250 + 1);
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(161);
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    const bool free = bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0;
    close(probe);
    if (free) return address;
  }
  return std::string();
}

class SnmpdAgent {
 public:
  SnmpdAgent() = default;
  ~SnmpdAgent() { Stop(); }
  SnmpdAgent(const SnmpdAgent&) = delete;
  SnmpdAgent& operator=(const SnmpdAgent&) = delete;

  // Starts the agent in `folder`, on a loopback address of its own or on
  // ::1; an empty answer when it runs, else why not. An address that
  // another test took in the meantime is given up for the next one.
  std::string Start(const std::string& folder, bool ipv6 = false) {
    if (access("/usr/sbin/snmpd", X_OK) != 0) return "snmpd is not installed";
    if (geteuid() != 0) return "port 161 needs root";
    m_folder = folder;
    mkdir((folder + "/persist").c_str(), 0700);
    WriteConfig();
    std::string why;
    for (int attempt = 0; attempt < (ipv6 ? 1 : 4); ++attempt) {
      m_address = ipv6 ? (Ipv6LoopbackFree() ? "::1" : "") : FreeLoopbackAddress(1 + attempt * 17);
      if (m_address.empty()) return "no free loopback address";
      why = Launch(ipv6 ? "udp6:[::1]:161" : "udp:" + m_address + ":161");
      if (why.empty()) return why;
    }
    return why;
  }

  // The configuration: communities for IPv4 and IPv6 loopback, the users,
  // and the device's subtrees through pass_persist.
  void WriteConfig() const {
    const std::string source = ottest::SourceDir() + "/testdata/snmp/";
    std::ofstream conf(m_folder + "/snmpd.conf");
    conf << "[snmp] persistentDir " << m_folder << "/persist\n"
         << "sysObjectID .1.3.6.1.4.1.62841.1.1.2\n"
         << "sysName vorkan3-lab\n"
         << "rocommunity vellum 127.0.0.0/8\n"
         << "rwcommunity quarnel 127.0.0.0/8\n"
         << "rocommunity6 vellum ::1/128\n"
         << "rwcommunity6 quarnel ::1/128\n";
    for (const SnmpUser& user : AgentUsers()) {
      conf << "createUser " << user.name << " " << user.auth << " " << user.authPhrase;
      if (user.priv[0] != '\0') conf << " " << user.priv << " " << user.privPhrase;
      conf << "\nrwuser " << user.name << (user.priv[0] != '\0' ? " priv" : " auth") << "\n";
    }
    for (const char* base : {".1.3.6.1.2.1.25", ".1.3.6.1.2.1.43", ".1.3.6.1.4.1.62841", ".1.3.6.1.4.1.62842"}) {
      conf << "pass_persist " << base << " /usr/bin/python3 " << source << "ndq_device.py " << source
           << "ndq_device.txt " << base << " " << SetLogPath() << "\n";
    }
  }

  // Runs snmpd on the endpoint until its start line appears (bounded).
  std::string Launch(const std::string& endpoint) {
    const std::string log = m_folder + "/snmpd.log";
    const std::string confPath = m_folder + "/snmpd.conf";
    unlink(log.c_str());
    m_pid = fork();
    if (m_pid == 0) {
      // The agent must not outlive the test, nor hold its output open.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      // The agent's own host-resources modules would answer from this
      // machine; the device's tables come from pass_persist instead.
      execl("/usr/sbin/snmpd", "snmpd", "-f", "-Lf", log.c_str(), "-C", "-c", confPath.c_str(), "-M", "/dev/null",
            "-m", "", "-I",
            "-hrh_storage,hrh_filesys,hrSWInstalledTable,hrSWRunTable,hr_system,hr_device,hr_other,hr_proc,"
            "hr_network,hr_print,hr_disk,hr_partition,hrSWRunPerfTable,smux",
            endpoint.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (m_pid < 0) return "fork failed";
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return "snmpd ended: " + ReadFile(log);
      }
      if (ReadFile(log).find("NET-SNMP version") != std::string::npos) return std::string();
    }
    Stop();
    return "snmpd did not start: " + ReadFile(log);
  }

  // ::1 has one port 161 for the whole machine: a test that finds it taken
  // is skipped rather than failed.
  static bool Ipv6LoopbackFree() {
    const int probe = socket(AF_INET6, SOCK_DGRAM, 0);
    if (probe < 0) return false;
    sockaddr_in6 where = {};
    where.sin6_family = AF_INET6;
    where.sin6_port = htons(161);
    where.sin6_addr = in6addr_loopback;
    const bool free = bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0;
    close(probe);
    return free;
  }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  const std::string& Address() const { return m_address; }
  std::string SetLogPath() const { return m_folder + "/sets.log"; }
  std::string SetLog() const { return ReadFile(SetLogPath()); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  pid_t m_pid = -1;
  std::string m_address;
  std::string m_folder;
};

// A loopback address on which port 161 is bound but never answers.
class SilentAgent {
 public:
  SilentAgent() {
    m_address = FreeLoopbackAddress(2);
    m_socket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(161);
    inet_pton(AF_INET, m_address.c_str(), &where.sin_addr);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0) m_address.clear();
  }
  ~SilentAgent() { close(m_socket); }
  SilentAgent(const SilentAgent&) = delete;
  SilentAgent& operator=(const SilentAgent&) = delete;

  // Empty when no address could be had.
  const std::string& Address() const { return m_address; }

 private:
  int m_socket = -1;
  std::string m_address;
};

}  // namespace ndqtest
