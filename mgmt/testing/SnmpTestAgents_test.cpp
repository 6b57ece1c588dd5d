// The agents the management library's tests talk to (see SnmpTestAgents.h).
// This file holds no tests; it talks to the host's sockets and processes
// directly, which the library's own code never does.

#include "mgmt/testing/SnmpTestAgents.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/MachineRoot.h"

namespace snmptest {
namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, so StartOnce can poll snmpd's log before
// snmpd has created it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ParseIpv4(const std::string& text, in_addr& address) { return ::inet_pton(AF_INET, text.c_str(), &address) == 1; }

bool IsLoopback(const std::string& text) {
  in_addr address{};
  return ParseIpv4(text, address) && (ntohl(address.s_addr) >> 24) == 127;
}

// A UDP socket bound to the address and port; -1 when it cannot be had.
int BindUdp(const std::string& text, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (!ParseIpv4(text, address.sin_addr)) return -1;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // No address reuse is asked for, so bind fails when another socket holds the pair; the callers
  // use that failure as their test for "taken".
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Asks the kernel which port a socket got, which is the only way to learn it after binding to port
// 0. Zero stands for failure.
uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// A port of the loopback address that is free right now.
uint16_t FreePort(const std::string& address) {
  // The probe socket is closed again before the port is used, so the result is a hint and not a
  // reservation; Start's retries cover the gap.
  const int fd = BindUdp(address, 0);
  if (fd < 0) return 0;
  const uint16_t port = PortOf(fd);
  ::close(fd);
  return port;
}

// The port of ::1 that is free right now: `port` itself, or with 0 one the
// system chooses; 0 when none is.
uint16_t FreeIpv6LoopbackPort(uint16_t port) {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(port);
  address.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof address;
  // getsockname overwrites address with what was really bound, so the port returned below is right
  // for a fixed port as well as for 0.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  return bound ? ntohs(address.sin6_port) : 0;
}

std::string PythonPath() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

}  // namespace

std::string TestDataDir() { return ottest::SourceDir() + "/testdata"; }

SnmpdOptions DefaultSnmpdOptions() {
  SnmpdOptions options;
  const std::string data = TestDataDir() + "/snmp/device.snmpdata";
  options.subtrees = {{".1.3.6.1.2.1.43", data}, {".1.3.6.1.4.1.62841", data}};
  return options;
}

const std::vector<SnmpUser>& DeviceUsers() {
  // Order matters, since the header promises the default user last. An empty priv makes StartOnce
  // leave out the privacy part and grant the user at the "auth" level.
  static const std::vector<SnmpUser> users = {
      {"ndqsha", "SHA", "sha-auth-phrase", "AES", "aes-priv-phrase"},
      {"ndqmd5", "MD5", "md5-auth-phrase", "DES", "des-priv-phrase"},
      {"ndqauth", "SHA", "auth-only-phrase", "", ""},
      {"Kporters", "MD5", "k7PlonGav2wiTsob9meQ", "DES", "ZebO4nirLop8quaWet3s"},
  };
  return users;
}

SnmpdOptions DeviceSnmpdOptions(const std::string& folder, bool ipv6) {
  SnmpdOptions options;
  options.readCommunity = "vellum";
  options.writeCommunity = "quarnel";
  // The empty address makes StartOnce search for a free 127.x.y.z, so several agents can hold the
  // same port side by side. There is only one ::1, so only one agent at a time can have the port
  // there.
  options.address = ipv6 ? "::1" : "";
  options.port = 161;
  options.folder = folder;
  const std::string data = TestDataDir() + "/snmp/ndq_device.snmpdata";
  for (const char* prefix : {".1.3.6.1.2.1.25", ".1.3.6.1.2.1.43", ".1.3.6.1.4.1.62841", ".1.3.6.1.4.1.62842"})
    options.subtrees.push_back({prefix, data});
  options.users = DeviceUsers();
  // This assignment replaces the default list, so "smux" has to be named again.
  options.disabledModules = {"hrh_storage", "hrh_filesys", "hrSWInstalledTable", "hrSWRunTable", "hr_system",
                             "hr_device",   "hr_other",    "hr_proc",            "hr_network",   "hr_print",
                             "hr_disk",     "hr_partition", "hrSWRunPerfTable",  "smux"};
  options.extraConfig = {"sysObjectID .1.3.6.1.4.1.62841.1.1.2", "sysName vorkan3-lab"};
  return options;
}

std::string FreeLoopbackAddress(uint16_t port, int salt) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    const unsigned value = pid * 7 + static_cast<unsigned>(salt) * 131 + attempt * 977;
    const std::string address = "127." + std::to_string(100 + value % 100) + "." +
                                std::to_string((value / 100) % 250 + 1) + "." +
                                std::to_string((value / 25000) % 250 + 1);
    const int fd = BindUdp(address, port);
    if (fd >= 0) {
      ::close(fd);
      return address;
    }
  }
  return std::string();
}

// AgentLink ------------------------------------------------------------------------------------

AgentLink::AgentLink(const std::string& address, uint16_t port) {
  m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  timeval wait = {2, 0};
  // The order counts: each step needs the one before, and the address is checked before anything
  // is connected. Connecting a UDP socket sends nothing, but it fixes the peer, so recv later
  // delivers only datagrams from that address and port.
  m_ok = m_socket >= 0 && IsLoopback(address) && ::inet_pton(AF_INET, address.c_str(), &to.sin_addr) == 1 &&
         ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait)) == 0 &&
         ::connect(m_socket, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
}

AgentLink::~AgentLink() {
  if (m_socket >= 0) ::close(m_socket);
}

Bytes AgentLink::Ask(const Bytes& request) {
  if (!m_ok || ::send(m_socket, request.data(), request.size(), 0) < 0) return {};
  // Larger than the biggest UDP payload, so an answer is never cut short.
  Bytes answer(65536);
  const ssize_t got = ::recv(m_socket, answer.data(), answer.size(), 0);
  // Covers the two-second timeout, a socket error and an empty datagram alike; the caller sees an
  // empty vector for each.
  if (got <= 0) return {};
  answer.resize(static_cast<size_t>(got));
  return answer;
}

// SnmpdAgent ----------------------------------------------------------------------------------

SnmpdAgent::~SnmpdAgent() { Stop(); }

bool SnmpdAgent::Start(const SnmpdOptions& options) {
  // Ends an agent left from an earlier Start, so one object can be started again and never holds
  // two processes.
  Stop();
  if (::access("/usr/sbin/snmpd", X_OK) != 0) {
    m_error = "/usr/sbin/snmpd is not installed";
    return false;
  }
  if (options.port != 0 && options.port < 1024 && ::geteuid() != 0) {
    m_error = "port " + std::to_string(options.port) + " needs root";
    return false;
  }
  // Compared as text: another spelling of the same IPv6 address falls through to the check below
  // and is refused.
  const bool ipv6 = options.address == "::1";
  if (!ipv6 && !options.address.empty() && !IsLoopback(options.address)) {
    m_error = "not a loopback address: " + options.address;  // never anything but loopback
    return false;
  }
  // The free address or port may be taken between choosing and binding it.
  // ::1 has one port of a number for the whole machine: no other to try.
  const int attempts = ipv6 && options.port != 0 ? 1 : 4;
  // The attempt number reaches StartOnce, which uses it to search from a different address each
  // time.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (StartOnce(options, attempt)) return true;
    // Ends a process that did not come up in time and removes a temporary folder, so the next
    // attempt starts afresh. Log() is empty after that, which is why StartOnce copies the log text
    // into m_error.
    Stop();
  }
  return false;
}

bool SnmpdAgent::StartOnce(const SnmpdOptions& options, int attempt) {
  // Decided before the folder exists: if mkdtemp fails, m_folder is still empty and Stop has
  // nothing to remove.
  m_ownFolder = options.folder.empty();
  if (m_ownFolder) {
    char pattern[] = "/tmp/otsnmpd.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      m_error = "no temporary folder";
      return false;
    }
    m_folder = pattern;
  } else {
    m_folder = options.folder;
  }
  std::error_code ignored;
  // Also creates a given folder that does not exist yet, and accepts one that is already there.
  std::filesystem::create_directories(m_folder + "/persist", ignored);
  std::filesystem::create_directories(m_folder + "/mibs", ignored);
  const bool ipv6 = options.address == "::1";
  // The salts of the four attempts are 1, 18, 35 and 52, so each retry looks through other
  // addresses first.
  m_address = options.address.empty() ? FreeLoopbackAddress(options.port, 1 + attempt * 17) : options.address;
  if (m_address.empty()) {
    m_error = "no free loopback address on port " + std::to_string(options.port);
    return false;
  }
  m_port = options.port;
  if (ipv6) {
    // With a fixed port this only tests that the port can be bound, and returns the same number.
    const uint16_t free = FreeIpv6LoopbackPort(m_port);
    if (free == 0) {
      m_error = "::1 port " + std::to_string(m_port) + " is taken";
      return false;
    }
    m_port = free;
  } else if (m_port == 0) {
    m_port = FreePort(m_address);
  }
  if (m_port == 0) {
    m_error = "no free port";
    return false;
  }
  const std::string conf = m_folder + "/snmpd.conf";
  const std::string sets = m_folder + "/sets.log";
  {
    // The stream lives in a block of its own so that it is flushed and closed before snmpd is
    // started and reads the file.
    std::ofstream out(conf);
    // The bracketed type holds for the rest of this line only; the lines below are read as snmpd
    // settings again.
    out << "[snmp] persistentDir " << m_folder << "/persist\n";
    out << "agentaddress " << (ipv6 ? "udp6:[::1]:" : "udp:" + m_address + ":") << m_port << "\n";
    // Requests to a 127.x.y.z address come from that address.
    out << "rocommunity " << options.readCommunity << " 127.0.0.0/8\n";
    out << "rwcommunity " << options.writeCommunity << " 127.0.0.0/8\n";
    if (ipv6) {
      out << "rocommunity6 " << options.readCommunity << " ::1/128\n";
      out << "rwcommunity6 " << options.writeCommunity << " ::1/128\n";
    }
    for (const SnmpUser& user : options.users) {
      const bool priv = user.priv[0] != '\0';
      out << "createUser " << user.name << " " << user.auth << " " << user.authPhrase;
      if (priv) out << " " << user.priv << " " << user.privPhrase;
      // The level is the least the agent accepts from that user: "rwuser ndqsha priv", but "rwuser
      // ndqauth auth".
      out << "\nrwuser " << user.name << (priv ? " priv" : " auth") << "\n";
    }
    // Each script gets its prefix as an argument too, and they all share one sets.log, which
    // SetLog() reads back.
    for (const auto& subtree : options.subtrees)
      out << "pass_persist " << subtree.prefix << " " << PythonPath() << " " << TestDataDir()
          << "/snmp/pass_agent.py " << subtree.dataFile << " " << subtree.prefix << " " << sets << "\n";
    for (const auto& line : options.extraConfig) out << line << "\n";
  }
  // The old log is deleted below because a given folder may hold one from an earlier run; its
  // version line would end the wait before the new process is up.
  const std::string log = m_folder + "/snmpd.log";
  const std::string pid = m_folder + "/snmpd.pid";
  const std::string mibs = m_folder + "/mibs";
  ::unlink(log.c_str());
  // One leading minus covers the whole list. A length above 1 means a name is already in it, so
  // two modules come out as "-hr_disk,smux".
  std::string disabled = "-";
  for (const std::string& module : options.disabledModules)
    disabled += (disabled.size() > 1 ? "," : "") + module;
  // Nothing of the machine's own configuration or state is read: no default
  // configuration files, a persistent folder of our own, no MIB files.
  std::vector<std::string> args = {"/usr/sbin/snmpd", "-f", "-C", "-c", conf, "-Lf", log, "-p", pid, "-M", mibs, "-m", ""};
  if (!options.disabledModules.empty()) {
    args.push_back("-I");
    args.push_back(disabled);
  }
  // The pointers refer into the strings of args, so args must not change from here on. Everything
  // is built before the fork because the child must not allocate memory.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // This is the whole environment of the child; nothing is inherited from the test process.
  std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + m_folder + "/persist", "SNMPCONFPATH=" + m_folder,
                                  "MIBDIRS=" + mibs, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string output = m_folder + "/output.log";
  const pid_t parent = ::getpid();
  // fork rather than posix_spawn: the child must ask, before it becomes
  // snmpd, to end with this process, so that a test that crashes or is
  // killed by ctest's timeout leaves no agent holding its address. Only
  // async-signal-safe calls between fork and exec.
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, the signal would never come; a changed parent
    // id shows that case. On Linux the signal follows the thread that forked, so Start must be
    // called on a thread that outlives the agent.
    if (::getppid() != parent) ::_exit(126);
    // Both descriptors close on exec, but the copies made by dup2 do not carry that flag, so snmpd
    // keeps just its standard streams. An exit with 126 or 127 reaches the parent as "snmpd
    // exited".
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || null < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (child < 0) {
    m_error = std::string("cannot start snmpd: ") + std::strerror(errno);
    return false;
  }
  // The -f option keeps snmpd in the foreground, so the forked process stays the agent itself and
  // can be signalled and waited for by this id.
  m_pid = child;
  // snmpd logs its version once its endpoints are open.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    const std::string text = ReadFile(log);
    if (text.find("NET-SNMP version") != std::string::npos) return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      // The process has been reaped and its id may be reused, so Stop must not signal it any more.
      m_pid = -1;
      m_error = "snmpd exited: " + text + ReadFile(output);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // m_pid stays set here, so that the Stop call in Start ends the process that is still running.
  m_error = "snmpd did not come up: " + ReadFile(log);
  return false;
}

// Stop clears m_folder, so this and Log() must be read while the agent is still running.
std::string SnmpdAgent::SetLog() const { return m_folder.empty() ? std::string() : ReadFile(m_folder + "/sets.log"); }

std::string SnmpdAgent::Log() const { return m_folder.empty() ? std::string() : ReadFile(m_folder + "/snmpd.log"); }

// Can be called repeatedly and after a failed start. The m_pid test matters because kill with -1
// would signal every process this one may reach.
void SnmpdAgent::Stop() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
      ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be ignored, so the blocking wait after it ends and leaves no zombie behind.
    if (!ended) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
  }
  if (m_ownFolder && !m_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  m_ownFolder = false;
  m_folder.clear();
}

// ScriptedAgent -------------------------------------------------------------------------------

ScriptedAgent::ScriptedAgent(std::vector<std::string> addresses, uint16_t port) {
  // The early returns leave m_ok false, with no socket open and no thread running.
  if (addresses.empty()) return;
  for (const auto& address : addresses)
    if (!IsLoopback(address)) return;  // never anything but loopback
  // With port 0 the system picks a port that is free on the first address but perhaps taken on
  // another. Each new round closes the sockets of the last one and tries again, up to 20 times.
  for (int attempt = 0; attempt < 20 && !m_ok; ++attempt) {
    for (int fd : m_sockets) ::close(fd);
    m_sockets.clear();
    int first = BindUdp(addresses.front(), port);
    if (first < 0) continue;
    m_port = PortOf(first);
    m_sockets.push_back(first);
    bool all = true;
    for (size_t i = 1; i < addresses.size() && all; ++i) {
      const int fd = BindUdp(addresses[i], m_port);
      all = fd >= 0;
      if (all) m_sockets.push_back(fd);
    }
    m_ok = all;
  }
  if (!m_ok) return;
  // Bound to the first address while m_port is held there, so the system must choose a different
  // port: same sender address, wrong port.
  m_stray = BindUdp(addresses.front(), 0);
  m_ok = m_stray >= 0;
  // Started last, once all the sockets exist. They do not change until the thread has been joined,
  // so Run reads them without the lock.
  if (m_ok) m_thread = std::thread([this] { Run(); });
}

ScriptedAgent::~ScriptedAgent() {
  // The order is needed: the thread must have ended before its sockets are closed. It sees the
  // flag within about 20 ms, or once a running handler returns.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  for (int fd : m_sockets) ::close(fd);
  if (m_stray >= 0) ::close(m_stray);
}

// Takes effect with the next request. A call already under way uses its own copy of the old
// handler, so whatever that one captured must stay alive until it returns.
void ScriptedAgent::SetHandler(Handler handler) {
  std::lock_guard guard(m_lock);
  m_handler = std::move(handler);
}

std::vector<Request> ScriptedAgent::Requests() const {
  std::lock_guard guard(m_lock);
  return m_requests;
}

void ScriptedAgent::Run() {
  std::vector<pollfd> fds(m_sockets.size());
  for (size_t i = 0; i < m_sockets.size(); ++i) fds[i] = pollfd{m_sockets[i], POLLIN, 0};
  std::vector<uint8_t> buffer(65536);
  while (!m_stop) {
    // Both a timeout and an interrupted poll go back to the m_stop check.
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          ::recvfrom(m_sockets[i], buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) continue;
      Request request;
      request.address = static_cast<int>(i);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      request.from = text;
      request.fromPort = ntohs(from.sin_port);
      request.bytes.assign(buffer.begin(), buffer.begin() + got);
      Handler handler;
      {
        // The request is stored before its handler runs, so Requests() already includes it. The
        // handler is copied and called outside the lock, since it may call Requests() or
        // SetHandler() itself and the mutex is not recursive.
        std::lock_guard guard(m_lock);
        m_requests.push_back(request);
        handler = m_handler;
      }
      if (!handler) continue;
      // Answers go back to the requester only, which is on loopback too.
      if (!IsLoopback(request.from)) continue;
      // Replies go out in the order given, and an empty list means silence.
      for (const Reply& reply : handler(request)) {
        // The index wraps around the number of sockets: with two addresses, 3 selects the second
        // one.
        const int fd = reply.fromStray ? m_stray
                                        : m_sockets[static_cast<size_t>(reply.address) % m_sockets.size()];
        ::sendto(fd, reply.bytes.data(), reply.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  }
}

}  // namespace snmptest
