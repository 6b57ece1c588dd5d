// ndq: the management library from the command line.
//
//   ndq [options] discover DESTINATION
//   ndq [options] show ADDRESS [SECTION...]
//   ndq [options] cancel ADDRESS JOBID
//
// It uses the library's exported functions only, and prints text or, with
// --json, one JSON document.

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mgmt/ndq/NDQ.h"
#include "tools/common/SecretFile.h"
#include "tools/ndq/CharSets.h"
#include "tools/ndq/Output.h"

namespace {

// Goes to stdout with exit 0 when help is asked for, and to stderr with exit 2 when the command
// line is wrong. The defaults it names (1000 ms, 1 further try) are set in Options, and the
// section names live in Show, so a change there needs the same change here.
constexpr char kUsage[] =
    "usage: ndq [options] discover DESTINATION\n"
    "       ndq [options] show ADDRESS [SECTION...]\n"
    "       ndq [options] cancel ADDRESS JOBID\n"
    "\n"
    "ADDRESS and DESTINATION: HOST, HOST:PORT, [IPV6]:PORT or IPV6 (port default 161)\n"
    "\n"
    "Sections of show (default: all): options inputTrays media outputTrays finishers\n"
    "  storage devices printer toner alerts jobs charSets\n"
    "\n"
    "Options:\n"
    "  --json                     print one JSON document\n"
    "  --protocol ipv4|ipv6|ipx   transport (default: from the address text)\n"
    "  --timeout MS               receive window of one try (default 1000)\n"
    "  --retries N                further tries (default 1)\n"
    "  --community TEXT           read community\n"
    "  --write-community TEXT     community of the cancel request\n"
    "  --find-community TEXT      community of discovery\n"
    "                             Communities are secrets, and every local account reads a\n"
    "                             command line: better give them in the environment as\n"
    "                             NDQ_COMMUNITY, NDQ_WRITE_COMMUNITY and NDQ_FIND_COMMUNITY,\n"
    "                             or as @FILE, the first line of FILE, a file of yours that\n"
    "                             nobody else may read (mode 600)\n"
    "  --filter PREFIX            keep only devices whose sysObjectID begins so (repeatable)\n"
    "  --jobs all|active|done     which jobs to list (default all)\n"
    "  --hex                      cancel: JOBID is given as the hex of its octets (--json's\n"
    "                             \"jobIdOctets\"); otherwise as --json shows it\n"
    "  -v 1|2c|3                  SNMP version (default 1; 2c is sent as SNMPv1)\n"
    "  -u USER -l LEVEL -a MD5|SHA -x DES|AES -n CONTEXT\n"
    "                             SNMPv3 user, level (noAuthNoPriv, authNoPriv, authPriv),\n"
    "                             protocols and context\n"
    "  -A PHRASE, -X PHRASE       SNMPv3 pass phrases; better given in the environment as\n"
    "                             NDQ_AUTH_PASSPHRASE and NDQ_PRIV_PASSPHRASE\n";

// One code and its general meaning, whatever the operation was. Codes without a row get the plain
// word "error" from error_text, so a gap in the table costs clarity but does not break a report.
struct ErrorName {
  int32_t code;
  const char* text;
};
constexpr ErrorName kErrorNames[] = {
    {-1, "failed"},
    {-2, "bad argument or unsupported device"},
    {-3, "out of memory"},
    {-5, "not supported"},
    {-7, "no value in the answer"},
    {-8, "no device bound"},
    {-10, "library cannot be loaded"},
    {-11, "index out of range"},
    {-200, "SNMP error (the device answered with an error status, or the SNMP engine failed)"},
    {-201, "socket cannot be created"},
    {-202, "socket cannot be bound"},
    {-203, "no answer (time-out)"},
    {-204, "receive failed"},
    {-205, "send failed"},
    {-210, "answer too big"},
    {-214, "SNMPv3 security failure (user, pass phrase or level)"},
    {-250, "malformed answer"},
    {-401, "bad index"},
};

// Linear search by code alone. It never returns null, so its result can go straight to a %s or to
// Output.
const char* error_text(int32_t code) {
  for (const ErrorName& name : kErrorNames)
    if (name.code == code) return name.text;
  return "error";
}

// What a code means for the operation that failed, where that says more
// than the code alone.
struct OperationError {
  const char* operation;
  int32_t code;
  const char* text;
};
// Rows match on both the operation and the code. The operation strings must be spelled exactly as
// the callers of report_failure pass them ("binding", "discovery", "cancel"), or the row is never
// found and the general text appears instead.
constexpr OperationError kOperationErrors[] = {
    {"binding", -2, "the address is not of the protocol, the SNMPv3 level or protocols are not supported, or the "
                    "device is not a supported model"},
    {"binding", -7, "the device did not answer what identifies it"},
    {"binding", -203, "no answer from the device (time-out)"},
    {"discovery", -2, "the destination is not an address of the protocol, or the SNMPv3 parameters are not supported"},
    {"discovery", -203, "no answer (time-out)"},
    {"cancel", -2, "the job identifier is empty or too long"},
    {"cancel", -7, "the device refused the cancel: no such job, or the write community has no write access"},
    {"cancel", -203, "no answer to the cancel (time-out)"},
};

// Tries the operation's own text first and falls back to the general one. For -7, "cancel" yields
// the refused-cancel text, while a section of show, which reports under the name of the library
// function, gets "no value in the answer". For -214, "binding" has no row, so the general SNMPv3
// text is used.
const char* error_text(const char* operation, int32_t code) {
  for (const OperationError& error : kOperationErrors)
    if (error.code == code && std::strcmp(error.operation, operation) == 0) return error.text;
  return error_text(code);
}

// The parsed command line. Session and Show keep references to it rather than copies, so it must
// outlive them; main holds it until the command has returned.
struct Options {
  bool json = false;
  // Because 0 means "not given", parse_address would treat a protocol constant of value 0 as no
  // choice at all.
  int32_t protocol = 0;  // 0: from the text
  uint32_t timeout = 1000;
  uint32_t retries = 1;
  // An empty community means "not given": set_communities then sends no command for it, and the
  // library keeps what it has.
  std::string community, writeCommunity, findCommunity;
  std::vector<std::string> filters;
  uint32_t jobKind = 0;
  bool hexJobId = false;
  int32_t securityModel = 0;
  NDQUsmParameters usm = {};
  // The texts that are not options, in the order given: the command first, then its address, then
  // sections or a job identifier. Options may stand before, between or after them.
  std::vector<std::string> arguments;
};

// Fills a fixed-width C field and keeps it terminated. The memset supplies the ending zero and
// also wipes a longer earlier value, such as a pass phrase from the environment that an option now
// replaces. A text too long is cut: with a width of 64, a text of 63 characters fits whole, and
// one of 64 loses its last. The width must be at least 1.
void copy_field(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size() < width ? text.size() : width - 1);
}

// A word of the command line and the number it stands for in a call to the library. The tables
// below are searched by choose.
struct Choice {
  const char* name;
  int32_t value;
};
constexpr Choice kProtocols[] = {{"ipv4", NDQ_PROTOCOL_IPV4}, {"ipx", NDQ_PROTOCOL_IPX}, {"ipv6", NDQ_PROTOCOL_IPV6}};
constexpr Choice kVersions[] = {{"1", NDQ_SECURITY_V1}, {"2c", NDQ_SECURITY_V2C}, {"3", NDQ_SECURITY_USM}};
// The level noAuthNoPriv is 0, a real choice, which is why parse marks a level that was not given
// with -1 and not with 0.
constexpr Choice kLevels[] = {{"noAuthNoPriv", 0}, {"authNoPriv", 1}, {"authPriv", 2}};
constexpr Choice kAuthProtocols[] = {{"MD5", 1}, {"SHA", 2}};
constexpr Choice kPrivProtocols[] = {{"DES", 1}, {"AES", 2}};
constexpr Choice kJobKinds[] = {{"all", 0}, {"active", 1}, {"done", 2}};

// The array's length is deduced from the table, so a row can be added without touching a count.
// Matching is exact and case-sensitive: "SHA" is found, "sha" is not. Without a match *out is left
// as it was, so a default survives.
template <size_t N>
bool choose(const Choice (&choices)[N], const char* text, int32_t* out) {
  for (const Choice& choice : choices) {
    if (std::strcmp(choice.name, text) == 0) {
      *out = choice.value;
      return true;
    }
  }
  return false;
}

// Accepts a whole decimal number up to 3600000, which as a timeout in milliseconds is one hour. An
// empty text fails because strtoul consumes nothing, "10s" fails on the character left over, and a
// number too large for unsigned long comes back as the largest one and fails the limit. *out is
// written only on success.
bool parse_number(const char* text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || value > 3600000) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

// False (after a message) for a bad command line.
bool parse(int argc, char** argv, Options* options) {
  // USM fields the caller leaves alone keep the library's defaults.
  options->usm.securityLevel = -1;
  options->usm.authProtocol = -1;
  // The marker must be in place before the options are read, since -l, -a and -x overwrite it with
  // values of 0 and up.
  options->usm.privProtocol = -1;
  // The communities, as the pass phrases, best come from the environment.
  const std::pair<const char*, std::string*> communityVariables[] = {{"NDQ_COMMUNITY", &options->community},
                                                                     {"NDQ_WRITE_COMMUNITY", &options->writeCommunity},
                                                                     {"NDQ_FIND_COMMUNITY", &options->findCommunity}};
  // The environment is read before the arguments, so an option on the command line wins over its
  // variable. A variable set to an empty text leaves the community empty, which counts as not
  // given. The @FILE form is not looked at here, only in the option values.
  for (const auto& [variable, community] : communityVariables)
    if (const char* text = std::getenv(variable)) *community = text;
  if (const char* phrase = std::getenv("NDQ_AUTH_PASSPHRASE"))
    copy_field(options->usm.authPassPhrase, sizeof(options->usm.authPassPhrase), phrase);
  if (const char* phrase = std::getenv("NDQ_PRIV_PASSPHRASE"))
    copy_field(options->usm.privPassPhrase, sizeof(options->usm.privPassPhrase), phrase);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Points at the next argument before it is known whether this option takes one. The pointer
    // stays good after needs_value moves i on, and is null for the last argument.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // Claims the next argument as this option's value by stepping i over it, so that the loop does
    // not read it again as an argument of its own. It must be called once at most per option, and
    // before value is used, because value may be null.
    auto needs_value = [&]() {
      if (value == nullptr) {
        std::fprintf(stderr, "ndq: %s needs a value\n", arg.c_str());
        return false;
      }
      ++i;
      return true;
    };
    // Holds the result for --jobs, as choose writes a signed number and jobKind is unsigned.
    int32_t choice = 0;
    // "@FILE" names a file of the user's alone that holds the community.
    auto community_value = [&](const char* text, std::string& community) {
      // Only a leading @ selects the file form, so a community that itself begins with @ has to
      // come from a file or from the environment. An empty text has its ending zero at position 0
      // and is taken as it stands.
      if (text[0] != '@') {
        community = text;
        return true;
      }
      std::string error;
      if (ottools::ReadSecretFile(text + 1, community, error)) return true;
      std::fprintf(stderr, "ndq: %s: %s\n", arg.c_str(), error.c_str());
      return false;
    };
    // Returns false in every case, so a caller can return it directly. It stays silent when value
    // is null, because needs_value has then already printed its own message and a second one would
    // only repeat it.
    auto bad_value = [&]() {
      if (value != nullptr) std::fprintf(stderr, "ndq: bad value %s for %s\n", value, arg.c_str());
      return false;
    };
    if (arg == "--json") {
      options->json = true;
    } else if (arg == "--hex") {
      options->hexJobId = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      // Leaves at once, during parsing: arguments after the help option are not looked at, and a
      // bad one before it has already ended the parse with an error.
      std::exit(0);
    } else if (arg == "--protocol") {
      if (!needs_value() || !choose(kProtocols, value, &options->protocol)) return bad_value();
    } else if (arg == "--timeout") {
      // Without a window no answer can come.
      if (!needs_value() || !parse_number(value, &options->timeout) || options->timeout == 0) return bad_value();
    } else if (arg == "--retries") {
      // The limit of 10 is tested after the number is stored. That does no harm, because a false
      // result makes main stop before the options are used.
      if (!needs_value() || !parse_number(value, &options->retries) || options->retries > 10) return bad_value();
    } else if (arg == "--community") {
      if (!needs_value() || !community_value(value, options->community)) return false;
    } else if (arg == "--write-community") {
      if (!needs_value() || !community_value(value, options->writeCommunity)) return false;
    } else if (arg == "--find-community") {
      if (!needs_value() || !community_value(value, options->findCommunity)) return false;
    } else if (arg == "--filter") {
      if (!needs_value()) return false;
      options->filters.push_back(value);
    } else if (arg == "--jobs") {
      if (!needs_value() || !choose(kJobKinds, value, &choice)) return bad_value();
      options->jobKind = static_cast<uint32_t>(choice);
    } else if (arg == "-v") {
      if (!needs_value() || !choose(kVersions, value, &options->securityModel)) return bad_value();
    } else if (arg == "-u") {
      if (!needs_value()) return false;
      copy_field(options->usm.userName, sizeof(options->usm.userName), value);
    } else if (arg == "-l") {
      if (!needs_value() || !choose(kLevels, value, &options->usm.securityLevel)) return bad_value();
    } else if (arg == "-a") {
      if (!needs_value() || !choose(kAuthProtocols, value, &options->usm.authProtocol)) return bad_value();
    } else if (arg == "-x") {
      if (!needs_value() || !choose(kPrivProtocols, value, &options->usm.privProtocol)) return bad_value();
    } else if (arg == "-A") {
      if (!needs_value()) return false;
      copy_field(options->usm.authPassPhrase, sizeof(options->usm.authPassPhrase), value);
    } else if (arg == "-X") {
      if (!needs_value()) return false;
      copy_field(options->usm.privPassPhrase, sizeof(options->usm.privPassPhrase), value);
    } else if (arg == "-n") {
      if (!needs_value()) return false;
      // As with the user name and the pass phrases, a value longer than the field is cut by
      // copy_field without a message.
      copy_field(options->usm.contextName, sizeof(options->usm.contextName), value);
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "ndq: unknown option %s\n", arg.c_str());
      return false;
    } else {
      // An empty argument lands here too, since it has no first character to test. As an address
      // it is then refused by parse_address with a message of its own.
      options->arguments.push_back(arg);
    }
  }
  // With no argument there is no command, so main may read arguments[0] without a check of its own
  // once this has returned true.
  return !options->arguments.empty();
}

// An address of the command line: HOST, HOST:PORT, [IPV6]:PORT, IPV6 or,
// for IPX, NETWORK:NODE. Port 0 leaves the protocol's own.
struct Address {
  std::string host;
  uint16_t port = 0;
  int32_t protocol = 0;
};

// The length is 8 + 1 + 12 = 21, as in 00000001:00A0C9112233, with the colon at index 8. Any
// further colon fails the digit test, so an IPv6 text of the same length is not mistaken for IPX.
bool is_ipx_text(const std::string& text) {
  if (text.size() != 21 || text[8] != ':') return false;
  // The cast to unsigned char is needed because isxdigit has no defined result for a negative
  // char.
  for (size_t i = 0; i < text.size(); ++i)
    if (i != 8 && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// False with `why` filled for a text that names no agent.
bool parse_address(const Options& options, const std::string& text, Address* out, std::string* why) {
  // The returns of this form assign the message first and then, by the comma operator, yield
  // false.
  if (text.empty()) return *why = "the address is empty", false;
  // Without --protocol, the IPX form is tried before the others. It cannot take away a valid
  // HOST:PORT, because the 12 digits after its colon are more than the five a port may have.
  if (options.protocol == NDQ_PROTOCOL_IPX || (options.protocol == 0 && is_ipx_text(text))) {
    if (!is_ipx_text(text)) return *why = "an IPX address is 8 hex digits, a colon and 12 hex digits", false;
    out->host = text;
    out->protocol = NDQ_PROTOCOL_IPX;
    return true;
  }
  std::string portText;
  // Kept apart from portText so that a colon with nothing after it, as in "printer:", is refused
  // as a bad port and not taken as "no port given".
  bool hasPort = false;
  if (text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return *why = "no ] closes the IPv6 address", false;
    // For [fe80::1]:161 the closing bracket is at index 8, so the host is the 7 characters from
    // index 1, fe80::1, and the port text starts at index 10.
    out->host = text.substr(1, close - 1);
    out->protocol = NDQ_PROTOCOL_IPV6;
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return *why = "after ] only :PORT may follow", false;
      portText = text.substr(close + 2);
      hasPort = true;
    }
  } else {
    // Two or more colons can only be a bare IPv6 address, so a port there needs the bracket form.
    // With one colon or none, the text is read as HOST or HOST:PORT and counted as IPv4, a host
    // name included.
    const size_t colons = static_cast<size_t>(std::count(text.begin(), text.end(), ':'));
    if (colons >= 2) {
      out->host = text;
      out->protocol = NDQ_PROTOCOL_IPV6;
    } else {
      const size_t colon = text.find(':');
      // Without a colon, find returns npos and substr then takes the whole text.
      out->host = text.substr(0, colon);
      out->protocol = NDQ_PROTOCOL_IPV4;
      if (colon != std::string::npos) {
        portText = text.substr(colon + 1);
        hasPort = true;
      }
    }
  }
  // Catches ":161" and "[]", where splitting left nothing before the port or between the brackets.
  if (out->host.empty()) return *why = "the address has no host", false;
  if (hasPort) {
    uint32_t port = 0;
    // The order of the tests matters. all_of is true for an empty text, so emptiness is asked
    // first; the digit test keeps out the signs and spaces strtoul would accept; and five digits
    // at most keep the value to 99999, so the conversion cannot overflow. "70000" passes these and
    // fails the last limit. Zero is refused because Address uses it for "no port given".
    if (portText.empty() || !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        portText.size() > 5 || (port = static_cast<uint32_t>(std::strtoul(portText.c_str(), nullptr, 10))) == 0 ||
        port > 65535)
      return *why = "the port \"" + portText + "\" is not a number from 1 to 65535", false;
    out->port = static_cast<uint16_t>(port);
  }
  if (out->protocol == NDQ_PROTOCOL_IPV6) {
    in6_addr ip6;
    // inet_pton does not take a zone, so fe80::1%eth0 is tested as fe80::1. The host handed to the
    // library keeps its zone.
    const std::string bare = out->host.substr(0, out->host.find('%'));  // a zone follows the address
    if (inet_pton(AF_INET6, bare.c_str(), &ip6) != 1) return *why = "\"" + out->host + "\" is not an IPv6 address", false;
  } else {
    in_addr ip4;
    // A text of digits and dots alone must be a full IPv4 address: "10.0.0" is refused here and
    // not passed on as a host name. Anything with a letter or a hyphen skips this test and only
    // has its characters checked below; no name is looked up here.
    const bool dotted = std::all_of(out->host.begin(), out->host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    if (dotted && inet_pton(AF_INET, out->host.c_str(), &ip4) != 1)
      return *why = "\"" + out->host + "\" is not an IPv4 address", false;
    if (!std::all_of(out->host.begin(), out->host.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }))
      return *why = "\"" + out->host + "\" is not a host name", false;
  }
  if (options.protocol != 0 && options.protocol != out->protocol)
    return *why = "the address is not of the protocol given with --protocol", false;
  return true;
}

// The address of argument `index`, or (after a message) false.
bool address_argument(const Options& options, size_t index, Address* out) {
  std::string why;
  if (parse_address(options, options.arguments[index], out, &why)) return true;
  std::fprintf(stderr, "ndq: bad address %s: %s\n", options.arguments[index].c_str(), why.c_str());
  return false;
}

// Owns the library's context: the constructor obtains it and the destructor gives it back on each
// way out of a command. Copying is deleted because two copies would release the same context
// twice. A constructor cannot return a code, so the caller must look at init_status before using
// the context.
class Session {
 public:
  explicit Session(const Options& options) : m_options(options) { m_rc = NDQInit(&m_context); }
  ~Session() { NDQUnInit(m_context); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int32_t init_status() const { return m_rc; }
  NDQHANDLE context() const { return m_context; }

  // Hands the port and the communities to the context, where the next request finds them, so it
  // has to run before binding or discovery. bind calls it itself; run_discover, which binds no
  // device, calls it directly. The port goes as text, "0" when the address named none.
  void set_communities(const Address& address) {
    const std::string port = std::to_string(address.port);
    NDQCommandString(m_context, "CmdSetAgentPort", port.c_str());
    if (!m_options.community.empty()) NDQCommandString(m_context, "CmdSetCommunityGetOption", m_options.community.c_str());
    if (!m_options.writeCommunity.empty())
      NDQCommandString(m_context, "CmdSetCommunityWrite", m_options.writeCommunity.c_str());
    if (!m_options.findCommunity.empty())
      NDQCommandString(m_context, "CmdSetCommunityFind", m_options.findCommunity.c_str());
  }

  int32_t bind(const Address& address) {
    // The calls that follow on the context name no address, so the port and communities set here
    // serve them as well, the cancel request included.
    set_communities(address);
    return NDQInitDeviceEx(m_context, address.host.c_str(), address.protocol, m_options.securityModel,
                           &m_options.usm, m_options.timeout, m_options.retries);
  }

 private:
  const Options& m_options;
  NDQHANDLE m_context = nullptr;
  int32_t m_rc = 0;
};

// A failure that ends the command: said on the error output, and with
// --json also as the one document on the standard output.
int report_failure(const Options& options, const char* what, int32_t code) {
  std::fprintf(stderr, "ndq: %s: %d (%s)\n", what, code, error_text(what, code));
  if (options.json) {
    Output out(true);
    out.error(what, code, error_text(what, code));
    std::fputs(out.finish().c_str(), stdout);
  }
  return 1;
}

// discover -----------------------------------------------------------------------------------

int run_discover(const Options& options) {
  // Exactly two arguments: the command itself and the destination.
  if (options.arguments.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Address destination;
  if (!address_argument(options, 1, &destination)) return 2;
  Session session(options);
  if (session.init_status() != 0) return report_failure(options, "NDQInit", session.init_status());
  session.set_communities(destination);
  // Filters must be in the context before the search starts. Several may be given, one call for
  // each.
  for (const std::string& filter : options.filters) NDQFindAddFilter(session.context(), filter.c_str());
  int32_t count = 0;
  const int32_t rc =
      NDQFindDeviceSNMPEx(session.context(), destination.host.c_str(), destination.protocol,
                          options.securityModel, &options.usm, options.timeout, options.retries, &count);
  if (rc != 0) return report_failure(options, "discovery", rc);
  Output out(options.json);
  out.begin_list("devices", count);
  char address[64], model[64], sysObjectID[64];
  uint8_t flag = 0;
  // Each call moves the context on to the next device found and refills the same buffers, so a
  // record has to be written before the next call. Any result other than 1 ends the list.
  while (NDQGetDeviceNext(session.context(), address, model, &flag, sysObjectID) == 1) {
    out.begin_record();
    out.text("address", address);
    out.text("model", model);
    out.text("sysObjectID", sysObjectID);
    out.end_record();
  }
  out.end_list();
  std::fputs(out.finish().c_str(), stdout);
  return 0;
}

// show ---------------------------------------------------------------------------------------

constexpr const char* kScalarTextKeys[] = {"SysName", "PrinterRomVersion", "NetWareSAPUnitName"};
constexpr const char* kScalarIntegerKeys[] = {
    "MemorySizeInKByte",        "MemorySizeInMByte",       "PrinterRomVersionMajor", "PrinterRomVersionMinor",
    "PrinterRomVersionRevision", "NumberOfInputTray",      "NumberOfOutputTray",     "FAXMaxSpeedDial",
    "FAXType",                  "FAXSIPStatus",            "PaperSizeGroupSetting",  "PaperSize8KSetting",
    "SpeedModeSetting",         "PrintLimitedColorSetting", "UserPromptSetting",     "MinPasswordLength",
    "MonopolyMailboxBin",       "UseEnvelopeAsPaperType"};
constexpr const char* kUnitBooleanKeys[] = {"Scanner",          "Copier",           "FAXUnit",
                                            "HardDisk",         "DuplexModule",     "OffsetCatch",
                                            "InTrayMSI",        "InTrayExistHCF",   "InTrayExistHCF2",
                                            "InTrayExistTTM",   "InTrayExistHCFA3", "InTrayExistHCFPF35",
                                            "InTrayExistHCFPF31", "OutTrayOffsetCatch", "OutTrayMailBox",
                                            "FAXISDNG4Kit",     "FAXLineSwitchKit"};
// Printed by the finishers section and not by options, though both read them from the same
// refreshed option values.
constexpr const char* kFinisherBooleanKeys[] = {"Finisher",          "FinisherStaple",     "FinisherPunch",
                                                "FinisherPunchHole2", "FinisherPunchHole3", "FinisherPunchHole4",
                                                "FinisherInterposer", "FinisherBooklet",    "FinisherFolder"};
constexpr const char* kFinisherIntegerKeys[] = {"FinisherType", "FinisherBookletImpression"};

// Runs the sections of show against a bound context and gathers them in one Output, which finish
// prints at the end. A section that fails is noted and the rest still run. The context is borrowed
// from the Session, which must live longer; run_show declares it first, so it is destroyed last.
class Show {
 public:
  Show(const Options& options, NDQHANDLE context) : m_options(options), m_context(context), m_out(options.json) {}

  void section(const std::string& name) {
    struct Entry {
      const char* name;
      void (Show::*run)();
    };
    // "all" runs the sections in this order. The names must agree with kNames in is_section: one
    // missing there is refused as unknown, and one missing here is accepted but prints nothing.
    static const Entry kSections[] = {
        {"options", &Show::options},   {"inputTrays", &Show::input_trays}, {"media", &Show::media},
        {"outputTrays", &Show::output_trays}, {"finishers", &Show::finishers}, {"storage", &Show::storage},
        {"devices", &Show::devices},   {"printer", &Show::printer},        {"toner", &Show::toner},
        {"alerts", &Show::alerts},     {"jobs", &Show::jobs},              {"charSets", &Show::char_sets},
    };
    // The loop does not stop at a match, because "all" has to reach every entry.
    for (const Entry& entry : kSections) {
      if (name == "all" || name == entry.name) (this->*entry.run)();
    }
  }

  // Lets run_show refuse a misspelt name before the device is contacted. "all" is listed here
  // although it has no entry of its own in the section table.
  bool is_section(const std::string& name) const {
    static const char* const kNames[] = {"all",     "options", "inputTrays", "media",  "outputTrays",
                                         "finishers", "storage", "devices",  "printer", "toner",
                                         "alerts",  "jobs",    "charSets"};
    for (const char* known : kNames)
      if (name == known) return true;
    return false;
  }

  // Call it once, after the last section. The exit code is 1 if any check failed, even though the
  // other sections have been printed in full.
  int finish() {
    std::fputs(m_out.finish().c_str(), stdout);
    return m_failed ? 1 : 0;
  }

 private:
  // Judges the call a section cannot do without. A failure is written into m_out as a section of
  // its own, so call it before begin_object or begin_list; inside an open list, the failure would
  // land among the records.
  bool check(const char* what, int32_t rc) {
    if (rc == 0) return true;
    m_failed = true;
    std::fprintf(stderr, "ndq: %s: %d (%s)\n", what, rc, error_text(what, rc));
    m_out.failed_section(what, rc, error_text(what, rc));
    return false;
  }

  void options() {
    if (!check("NDQRefreshOptions", NDQRefreshOptions(m_context))) return;
    // Saves the other sections a second refresh: media, outputTrays and finishers go through
    // refreshed(), which then returns at once.
    m_refreshed = true;
    m_out.begin_object("options");
    char text[256];
    // These texts carry no character set of their own.
    for (const char* key : kScalarTextKeys)
      if (NDQGetOptionValueString(m_context, key, 0, text) == 0) m_out.untagged_text(key, text, char_set(0));
    int32_t number = 0;
    for (const char* key : kScalarIntegerKeys)
      if (NDQGetOptionValueInteger(m_context, key, 0, &number) == 0) m_out.number(key, number);
    int16_t flag = 0;
    for (const char* key : kUnitBooleanKeys)
      if (NDQGetOptionValueBoolean(m_context, key, 0, &flag) == 0) m_out.boolean(key, flag != 0);
    m_out.end_object();
  }

  // Refreshes the option values once for all sections that need them. Only success is remembered:
  // after a failure the next section tries again, and a further failure is reported again.
  bool refreshed() {
    if (!m_refreshed) m_refreshed = check("NDQRefreshOptions", NDQRefreshOptions(m_context));
    return m_refreshed;
  }

  void input_trays() {
    int32_t count = 0;
    if (!check("NDQGetNumberOfInputTrayInfo", NDQGetNumberOfInputTrayInfo(m_context, &count))) return;
    m_out.begin_list("inputTrays", count);
    // The lists all follow this pattern: ask for the count, then fetch each row by index. A row
    // that cannot be read is skipped, so fewer records than count may follow. A count of 0 gives
    // an empty list, not a missing one.
    for (int32_t i = 0; i < count; ++i) {
      NDQInputTrayInfo tray;
      if (NDQGetInputTrayInfo(m_context, static_cast<uint32_t>(i), &tray) != 0) continue;
      m_out.begin_record();
      m_out.device_text("name", tray.name, char_set(0));
      m_out.device_text("description", tray.description, char_set(0));
      m_out.number("type", tray.type);
      m_out.number("status", tray.status);
      m_out.number("capacityUnit", tray.capacityUnit);
      m_out.number("maxCapacity", tray.maxCapacity);
      m_out.number("currentLevel", tray.currentLevel);
      m_out.end_record();
    }
    m_out.end_list();
  }

  void media() {
    int32_t count = 0;
    const int32_t rc = NDQGetNumberOfInputTrayInfoEx(m_context, &count);
    // The generic error alone is not treated as a failure here: the list is still written, with
    // the count as the call left it, so it is empty if the call did not touch it. Other errors are
    // reported and end the section.
    if (rc != 0 && rc != NDQ_ERROR_GENERIC) {
      check("NDQGetNumberOfInputTrayInfoEx", rc);
      return;
    }
    // Asked before the list is opened, because a failed refresh writes its own entry into the
    // output. The list is printed even then, only without the four values that come from the
    // options.
    const bool haveOptions = refreshed();
    m_out.begin_list("media", count);
    for (int32_t i = 0; i < count; ++i) {
      NDQInputTrayInfoEx tray;
      if (NDQGetInputTrayInfoEx(m_context, static_cast<uint32_t>(i), &tray) != 0) continue;
      m_out.begin_record();
      m_out.device_text("tray", tray.tray.name, char_set(0));
      m_out.device_text("mediaName", tray.tray.mediaName, char_set(0));
      m_out.device_text("mediaType", tray.tray.mediaType, char_set(0));
      m_out.device_text("mediaColor", tray.tray.mediaColor, char_set(0));
      m_out.number("dimUnit", tray.tray.dimUnit);
      m_out.number("feedDimension", tray.tray.mediaDimFeedDirChosen);
      m_out.number("crossFeedDimension", tray.tray.mediaDimXFeedDirChosen);
      m_out.number("privateType", tray.privateType);
      int32_t number = 0;
      // The option calls take a 16-bit index. Without the limit, row 65536 would wrap to index 0
      // and show the first tray's values as its own.
      if (haveOptions && i < 0xFFFF) {
        const auto index = static_cast<uint16_t>(i);
        // The variable number is reused for each key, so it is printed only when its own call
        // succeeded; otherwise the value of the key before would appear under the wrong name.
        if (NDQGetOptionValueInteger(m_context, "InputTrayMediaSize", index, &number) == 0)
          m_out.number("sizeCode", number);
        if (NDQGetOptionValueInteger(m_context, "InputTrayMediaDirection", index, &number) == 0)
          m_out.number("direction", number);
        if (NDQGetOptionValueInteger(m_context, "InputTrayMaxCapacityInSheets", index, &number) == 0)
          m_out.number("capacityInSheets", number);
        if (NDQGetOptionValueInteger(m_context, "InputTrayCurrentLevelInPercent", index, &number) == 0)
          m_out.number("levelInPercent", number);
      }
      m_out.end_record();
    }
    m_out.end_list();
  }

  void output_trays() {
    int32_t count = 0;
    if (!check("NDQGetNumberOfOutputTrayInfo", NDQGetNumberOfOutputTrayInfo(m_context, &count))) return;
    // As in media, the refresh comes before the list is opened, and its failure costs the records
    // only their offsetStacking value.
    const bool haveOptions = refreshed();
    m_out.begin_list("outputTrays", count);
    for (int32_t i = 0; i < count; ++i) {
      NDQOutputTrayInfo tray;
      if (NDQGetOutputTrayInfo(m_context, static_cast<uint32_t>(i), &tray) != 0) continue;
      m_out.begin_record();
      m_out.device_text("name", tray.name, char_set(0));
      m_out.device_text("description", tray.description, char_set(0));
      m_out.number("type", tray.type);
      m_out.number("status", tray.status);
      int16_t flag = 0;
      if (haveOptions && i < 0xFFFF &&
          NDQGetOptionValueBoolean(m_context, "OutputOffsetStacking", static_cast<uint16_t>(i), &flag) == 0)
        m_out.boolean("offsetStacking", flag != 0);
      m_out.end_record();
    }
    m_out.end_list();
  }

  void finishers() {
    // Everything in this section comes from the option values, so without them there is nothing to
    // show; refreshed() has already reported the failure.
    if (!refreshed()) return;
    m_out.begin_object("finishers");
    int16_t flag = 0;
    for (const char* key : kFinisherBooleanKeys)
      if (NDQGetOptionValueBoolean(m_context, key, 0, &flag) == 0) m_out.boolean(key, flag != 0);
    int32_t number = 0;
    for (const char* key : kFinisherIntegerKeys)
      if (NDQGetOptionValueInteger(m_context, key, 0, &number) == 0) m_out.number(key, number);
    m_out.end_object();
  }

  void storage() {
    int32_t count = 0;
    if (!check("NDQGetNumberOfStorageInfo", NDQGetNumberOfStorageInfo(m_context, &count))) return;
    m_out.begin_list("storage", count);
    for (int32_t i = 0; i < count; ++i) {
      NDQStorageInfo record;
      if (NDQGetStorageInfo(m_context, static_cast<uint32_t>(i), &record) != 0) continue;
      m_out.begin_record();
      m_out.device_text("description", record.description, char_set(0));
      m_out.number("type", record.type);
      m_out.number("allocationUnits", record.allocationUnits);
      m_out.number("size", record.size);
      m_out.end_record();
    }
    m_out.end_list();
  }

  void devices() {
    int32_t count = 0;
    if (!check("NDQGetNumberOfDeviceInfo", NDQGetNumberOfDeviceInfo(m_context, &count))) return;
    m_out.begin_list("devices", count);
    for (int32_t i = 0; i < count; ++i) {
      NDQDeviceInfo record;
      if (NDQGetDeviceInfo(m_context, static_cast<uint32_t>(i), &record) != 0) continue;
      m_out.begin_record();
      m_out.device_text("description", record.description, char_set(0));
      m_out.number("type", record.type);
      m_out.number("status", record.status);
      m_out.end_record();
    }
    m_out.end_list();
  }

  void printer() {
    NDQPrinterInfo info = {};
    if (!check("NDQGetPrinterInfo", NDQGetPrinterInfo(m_context, &info))) return;
    m_out.begin_object("printer");
    m_out.number("status", info.status);
    // Made unsigned so that a value with its top bit set is not printed as a negative number.
    m_out.number("errorState", static_cast<uint32_t>(info.errorState));
    m_out.end_object();
  }

  void toner() {
    int32_t count = 0;
    if (!check("NDQGetNumberOfTonerInfo", NDQGetNumberOfTonerInfo(m_context, &count))) return;
    m_out.begin_list("toner", count);
    for (int32_t i = 0; i < count; ++i) {
      NDQTonerInfo record;
      if (NDQGetTonerInfo(m_context, static_cast<uint32_t>(i), &record) != 0) continue;
      m_out.begin_record();
      m_out.device_text("description", record.description, char_set(0));
      m_out.number("supplyUnit", record.supplyUnit);
      m_out.number("maxCapacity", record.maxCapacity);
      m_out.number("level", record.level);
      m_out.end_record();
    }
    m_out.end_list();
  }

  void alerts() {
    int32_t count = 0;
    if (!check("NDQGetNumberOfAlertInfo", NDQGetNumberOfAlertInfo(m_context, &count))) return;
    m_out.begin_list("alerts", count);
    for (int32_t i = 0; i < count; ++i) {
      NDQAlertInfo record;
      if (NDQGetAlertInfo(m_context, static_cast<uint32_t>(i), &record) != 0) continue;
      m_out.begin_record();
      m_out.device_text("description", record.description, char_set(0));
      m_out.number("severityLevel", record.severityLevel);
      m_out.number("group", record.group);
      m_out.number("groupIndex", record.groupIndex);
      m_out.number("location", record.location);
      m_out.number("code", record.code);
      m_out.end_record();
    }
    m_out.end_list();
  }

  // Formats the fields as they come, padded with zeros, with no check and no time zone: 7 March
  // 2024, 9:05 gives "2024-03-07 09:05:00", and a time whose fields are all zero gives "0000-00-00
  // 00:00:00".
  static std::string time_text(const NDQJobTime& time) {
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minutes, time.seconds);
    return text;
  }

  void jobs() {
    int32_t count = 0;
    // The kind from --jobs goes in with the count call only. The rows are then fetched by index
    // alone, so this call has to come first.
    if (!check("NDQGetNumberOfJobInfo", NDQGetNumberOfJobInfo(m_context, m_options.jobKind, &count))) return;
    m_out.begin_list("jobs", count);
    for (int32_t i = 0; i < count; ++i) {
      NDQJobInfo job;
      if (NDQGetJobInfo(m_context, static_cast<uint32_t>(i), &job) != 0) continue;
      m_out.begin_record();
      // The id and the source's id (from the row's index) carry no
      // character set of their own; the other texts are in the private one.
      m_out.untagged_text("jobId", job.jobId, char_set(0));
      m_out.device_text("name", job.jobName, char_set(1));
      m_out.device_text("owner", job.owner, char_set(1));
      m_out.device_text("source", job.source, char_set(1));
      m_out.untagged_text("sourceId", job.sourceId, char_set(0));
      m_out.number("type", job.type);
      m_out.number("state", job.state);
      m_out.number("stateReasons", job.stateReasons);
      m_out.number("pages", job.pages);
      m_out.number("copies", job.copies);
      // The string made by time_text lives until the end of the statement, long enough for the
      // call that takes its c_str().
      m_out.text("submitted", time_text(job.submitted).c_str());
      m_out.text("started", time_text(job.started).c_str());
      m_out.text("completed", time_text(job.completed).c_str());
      m_out.end_record();
    }
    m_out.end_list();
  }

  void char_sets() {
    int32_t standard = 0;
    int32_t privateSet = 0;
    // Asks the library directly and not through char_set, which hides a failure as 0 and does not
    // ask at all for text output. Both calls come before the object is opened, so a failure leaves
    // no half-written object.
    if (!check("NDQGetCharSet", NDQGetCharSet(m_context, 0, &standard))) return;
    if (!check("NDQGetCharSet", NDQGetCharSet(m_context, 1, &privateSet))) return;
    m_out.begin_object("charSets");
    m_out.number("standard", standard);
    m_out.number("private", privateSet);
    m_out.end_object();
  }

  // The device's character sets (0 standard, 1 private), asked once and
  // only for JSON, which decodes the device's texts; 0 when unknown.
  int32_t char_set(uint32_t selector) {
    if (!m_options.json || selector > 1) return 0;
    if (!m_charSetAsked[selector]) {
      // Set before the call, so that a failed request is not repeated for each text of each
      // record; its answer stays 0 for the rest of the run.
      m_charSetAsked[selector] = true;
      if (NDQGetCharSet(m_context, selector, &m_charSet[selector]) != 0) m_charSet[selector] = 0;
    }
    return m_charSet[selector];
  }

  const Options& m_options;
  NDQHANDLE m_context;
  Output m_out;
  bool m_charSetAsked[2] = {false, false};
  int32_t m_charSet[2] = {0, 0};
  bool m_failed = false;
  bool m_refreshed = false;
};

int run_show(const Options& options) {
  // The address is required and the sections are optional. The check also makes the
  // arguments.begin() + 2 below valid, as it is at most the end of the vector.
  if (options.arguments.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Address address;
  if (!address_argument(options, 1, &address)) return 2;
  Session session(options);
  if (session.init_status() != 0) return report_failure(options, "NDQInit", session.init_status());
  // Built before binding because the section names are checked through it. It makes no request
  // until a section runs, and the handle it holds is the one bind works on.
  Show show(options, session.context());
  for (size_t i = 2; i < options.arguments.size(); ++i) {
    if (!show.is_section(options.arguments[i])) {
      std::fprintf(stderr, "ndq: unknown section %s\n", options.arguments[i].c_str());
      return 2;
    }
  }
  const int32_t rc = session.bind(address);
  if (rc != 0) return report_failure(options, "binding", rc);
  // One snapshot serves every section: a table that several sections read
  // is walked once, and they all show the same state of the device.
  NDQCommandString(session.context(), "CmdSetSnapshot", "1");
  // A section named twice (or also within "all") is shown once.
  std::vector<std::string> sections(options.arguments.begin() + 2, options.arguments.end());
  // No section named means all of them. "all" anywhere in the list replaces the whole list, since
  // the other names are contained in it.
  if (sections.empty() || std::find(sections.begin(), sections.end(), "all") != sections.end()) sections = {"all"};
  // Keeps the order the user gave: "toner jobs toner" shows toner and then jobs.
  std::vector<std::string> shown;
  for (const std::string& name : sections) {
    if (std::find(shown.begin(), shown.end(), name) != shown.end()) continue;
    show.section(name);
    shown.push_back(name);
  }
  return show.finish();
}

// cancel -------------------------------------------------------------------------------------

// A job identifier that cannot be sent: said as a failure of the cancel
// (a bad argument), before or instead of the request.
int report_bad_job_id(const Options& options, const std::string& why) {
  std::fprintf(stderr, "ndq: bad job identifier %s: %s\n", options.arguments[2].c_str(), why.c_str());
  if (options.json) {
    Output out(true);
    out.error("cancel", NDQ_ERROR_ARGUMENT, ("bad job identifier: " + why).c_str());
    std::fputs(out.finish().c_str(), stdout);
  }
  return 2;
}

// The octets of a job identifier given with --hex (the "jobIdOctets" of
// --json); false for a text that is not pairs of hex digits, or holds 00.
bool hex_octets(const std::string& hex, std::string* octets) {
  octets->clear();
  if (hex.size() % 2 != 0) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Both digits are checked first because strtoul would accept a sign or a space, reading "+4"
    // as 4.
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
      return false;
    const auto octet = static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    if (octet == '\0') return false;
    octets->push_back(octet);
  }
  return true;
}

int run_cancel(const Options& options) {
  if (options.arguments.size() != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Address address;
  if (!address_argument(options, 1, &address)) return 2;
  const std::string& given = options.arguments[2];
  std::string jobId;
  // Checked before the session is opened, so a bad hex text costs no request. The other form has
  // to wait, since its encoding depends on a character set that only the bound device can tell.
  if (options.hexJobId && !hex_octets(given, &jobId))
    return report_bad_job_id(options, "--hex takes pairs of hex digits, none of them 00");
  Session session(options);
  if (session.init_status() != 0) return report_failure(options, "NDQInit", session.init_status());
  int32_t rc = session.bind(address);
  if (rc != 0) return report_failure(options, "binding", rc);
  if (!options.hexJobId) {
    // The identifier as --json shows it: a text without a character set of
    // its own, decoded in the device's standard set, so encoded back into it.
    int32_t standardSet = 0;
    rc = NDQGetCharSet(session.context(), 0, &standardSet);
    // Ends the command here, because without the character set the octets of the identifier are
    // not known, and a wrong guess could name another job.
    if (rc != 0) return report_failure(options, "NDQGetCharSet", rc);
    std::string why;
    if (!device_octets(given, untagged_char_set(standardSet), &jobId, &why))
      return report_bad_job_id(options, why + "; give its octets with --hex");
  }
  rc = NDQCancelJob(session.context(), jobId.c_str());
  if (rc != 0) return report_failure(options, "cancel", rc);
  Output out(options.json);
  out.begin_object("cancelled");
  // Repeats the identifier as the user typed it, so after --hex these are the hex digits. It is
  // not text from the device, so no device character set is passed.
  out.untagged_text("jobId", given.c_str(), 0);
  out.end_object();
  std::fputs(out.finish().c_str(), stdout);
  return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 when the library or the device reported a failure, 2 for a command
// line that cannot be used.
int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The command need not be the first word: it is the first argument that is neither an option nor
  // an option's value, so "ndq --json show HOST" works.
  const std::string& command = options.arguments[0];
  if (command == "discover") return run_discover(options);
  if (command == "show") return run_show(options);
  if (command == "cancel") return run_cancel(options);
  std::fprintf(stderr, "ndq: unknown command %s\n", command.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}
