/*
 * Replaces the network with a map from object identifier to value. ScopedTestAgent installs a
 * factory whose sessions pass each PDU to one TestAgent, which records the request, applies the
 * failure settings and then writes the answer into that same PDU. Tests fill the map with Load and
 * the setters, then read requests to see what was asked. The agent is owned by the test and must
 * outlive the scope and every session made in it. Nothing locks, so changes to the agent must not
 * overlap with requests.
 */
#pragma once
// An in-process SNMP agent for the management library's tests: the session
// factory of the dispatcher is pointed at it, so request objects, walks and
// the objects above them run unchanged while the answers come from a table.
// It loads the same device data the end-to-end agent serves, and tests
// change single objects to reach the cases they need.

#include <cstdint>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "mgmt/ndq/NDQSupportedModel.h"
#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/snmp/PmcWalkRow.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsRequestSession.h"
#include "mgmt/snmp/PmsSessionDispatcher.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"
#include "tests/support/MachineRoot.h"

namespace ndqtest {

// One object of the table. Octet strings are answered from bytes and the other types from text, so
// the type decides which of the two fields matters.
struct AgentObject {
  int type = PMS_TYPE_INTEGER;
  std::string text;            // integer, gauge, objectid, string
  std::vector<uint8_t> bytes;  // octet strings given in hex
  bool writable = false;
};

// A request as it arrived, copied before answering because a GETNEXT renames its bindings in
// place. For requests sent to one agent, names and values run in parallel; a discovery request
// records its type and names only.
struct AgentRequest {
  int32_t type = -1;
  std::string community;  // empty for a USM target
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// Gives the form without a leading dot: 1, 3, 6 becomes 1.3.6, and no arcs give an empty text.
inline std::string Dotted(const PmcSubids& ids) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) text += (i != 0 ? "." : "") + std::to_string(ids[i]);
  return text;
}

inline std::string Expand(std::string text) {
  // Each search starts at the beginning again until the macro is gone, so an arc must not contain
  // its own macro or the loop would not end.
  for (const auto& [macro, arc] : {std::pair<std::string, std::string>{"@MAKER", NDQ_MAKER_PRIVATE_ARC},
                                   std::pair<std::string, std::string>{"@PARTNER", NDQ_PARTNER_PRIVATE_ARC}}) {
    for (size_t at = text.find(macro); at != std::string::npos; at = text.find(macro))
      text.replace(at, macro.size(), arc);
  }
  // Drops one leading dot, so that .1.3.6 and 1.3.6 name the same object.
  if (!text.empty() && text[0] == '.') text.erase(0, 1);
  return text;
}

// Setters, lookups and the loader all turn text into keys here, so macros and a leading dot work
// alike in each of them.
inline PmcSubids Ids(const std::string& text) {
  PmcSubids ids;
  pmc_parse_subids(Expand(text).c_str(), &ids);
  return ids;
}

class TestAgent {
 public:
  // Answers as an SNMPv1 agent does: a missing object or the end of the
  // view is error status noSuchName.
  bool v1 = true;
  // When not 0, every request from the n-th on (counted from 1) fails with
  // this session code instead of being answered.
  int failFrom = 0;
  // The code a timeout gives, so by default a failing agent looks like a silent one.
  int sessionError = -203;
  // A SET of a writable object answers this error status (0: accepted).
  int32_t setErrorStatus = 0;
  // Every GETNEXT answers this error status (0: answered as usual).
  int32_t getNextErrorStatus = 0;
  // A request with more bindings than this answers tooBig (0: no limit).
  size_t maxBindings = 0;
  // What a discovery request hears: one (source address, sysObjectID) per
  // answering device, in the order they answer.
  std::vector<std::pair<std::string, std::string>> broadcastAnswers;
  // Grows with every request, failed ones included, and its size is what failFrom is compared
  // with. Clearing it therefore restarts that count.
  std::vector<AgentRequest> requests;

  // Reads lines of identifier, type and value. Objects are added to those already present, and a
  // later line for the same identifier replaces the earlier one. An unknown type ends the load
  // with false, but the objects read up to there stay.
  bool Load(const std::string& path) {
    std::ifstream data(path);
    if (!data) return false;
    std::string line;
    while (std::getline(data, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string oid, kind, value;
      fields >> oid >> kind;
      std::getline(fields, value);
      // Only the one separating space goes; further spaces belong to the value.
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      AgentObject object;
      // TYPE:w marks a writable object, as for the pass_persist script.
      if (kind.size() > 2 && kind.compare(kind.size() - 2, 2, ":w") == 0) {
        object.writable = true;
        kind.erase(kind.size() - 2);
      }
      if (kind == "integer") {
        object.type = PMS_TYPE_INTEGER;
      } else if (kind == "gauge") {
        object.type = PMS_TYPE_GAUGE32;
      } else if (kind == "objectid") {
        object.type = PMS_TYPE_OBJECT_ID;
        value = Expand(value);
      } else if (kind == "string") {
        object.type = PMS_TYPE_OCTET_STRING;
        // Quotes are removed only as a pair. The size check keeps a value that is a single quote
        // from being taken for both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        object.bytes.assign(value.begin(), value.end());
      } else if (kind == "octet") {
        object.type = PMS_TYPE_OCTET_STRING;
        // Reads hex numbers parted by white space: "0a ff" gives the two bytes 10 and 255.
        std::istringstream hex(value);
        unsigned byte = 0;
        while (hex >> std::hex >> byte) object.bytes.push_back(static_cast<uint8_t>(byte));
      } else {
        return false;
      }
      object.text = value;
      m_objects[Ids(oid)] = object;
    }
    return true;
  }

  bool LoadDevice() { return Load(ottest::SourceDir() + "/testdata/snmp/ndq_device.snmpdata"); }

  // The setters replace the whole object, so one that was loaded as writable is read-only
  // afterwards.
  void SetInteger(const std::string& oid, int32_t value) { Put(oid, PMS_TYPE_INTEGER, std::to_string(value)); }
  void SetGauge(const std::string& oid, uint32_t value) { Put(oid, PMS_TYPE_GAUGE32, std::to_string(value)); }
  void SetOid(const std::string& oid, const std::string& value) { Put(oid, PMS_TYPE_OBJECT_ID, Expand(value)); }
  void SetString(const std::string& oid, const std::string& value) {
    AgentObject object;
    object.type = PMS_TYPE_OCTET_STRING;
    object.bytes.assign(value.begin(), value.end());
    m_objects[Ids(oid)] = object;
  }
  void SetOctets(const std::string& oid, const std::vector<uint8_t>& bytes) {
    AgentObject object;
    object.type = PMS_TYPE_OCTET_STRING;
    object.bytes = bytes;
    m_objects[Ids(oid)] = object;
  }
  void SetNull(const std::string& oid) { Put(oid, PMS_TYPE_NULL, ""); }
  void Erase(const std::string& oid) { m_objects.erase(Ids(oid)); }
  // Removes the prefix itself as well as what lies below it.
  void EraseBelow(const std::string& prefix) {
    const PmcSubids ids = Ids(prefix);
    for (auto it = m_objects.begin(); it != m_objects.end();) {
      if (pmc_is_below(ids, it->first) || it->first == ids)
        it = m_objects.erase(it);
      else
        ++it;
    }
  }
  // Gives every object of the table's columns (table.1.1.COLUMN.INDEX) whose
  // index is `from` the index `to` instead.
  void Reindex(const std::string& table, const std::string& from, const std::string& to) {
    const PmcSubids prefix = Ids(table);
    const PmcSubids old = Ids(from);
    const PmcSubids fresh = Ids(to);
    std::map<PmcSubids, AgentObject> moved;
    for (auto it = m_objects.begin(); it != m_objects.end();) {
      const PmcSubids& name = it->first;
      // The three arcs between table and index are counted but not compared. For index 1.2 a name
      // must have the table's length plus 3 plus 2 arcs, which keeps longer indexes that merely
      // end in 1.2 from matching.
      if (name.size() == prefix.size() + 3 + old.size() && std::equal(prefix.begin(), prefix.end(), name.begin()) &&
          std::equal(old.begin(), old.end(), name.end() - static_cast<ptrdiff_t>(old.size()))) {
        PmcSubids renamed(name.begin(), name.end() - static_cast<ptrdiff_t>(old.size()));
        renamed.insert(renamed.end(), fresh.begin(), fresh.end());
        // Kept aside until the walk is over, so that a renamed object is not met again by the same
        // loop.
        moved[renamed] = it->second;
        it = m_objects.erase(it);
      } else {
        ++it;
      }
    }
    // insert does not overwrite: where an object already has the new name, that one stays and the
    // moved one is dropped.
    m_objects.insert(moved.begin(), moved.end());
  }
  bool Has(const std::string& oid) const { return m_objects.count(Ids(oid)) != 0; }
  const AgentObject* Find(const std::string& oid) const {
    const auto it = m_objects.find(Ids(oid));
    return it != m_objects.end() ? &it->second : nullptr;
  }

  // Requests whose first name lies at or below the prefix.
  size_t CountRequestsBelow(const std::string& prefix) const {
    const PmcSubids ids = Ids(prefix);
    size_t count = 0;
    for (const AgentRequest& request : requests) {
      PmcSubids first;
      if (!request.names.empty() && pmc_parse_subids(request.names[0].c_str(), &first) &&
          (first == ids || pmc_is_below(ids, first)))
        ++count;
    }
    return count;
  }

  // Makes one packet for each entry of broadcastAnswers and leaves the caller's PDU as it was.
  // With no entries it succeeds with an empty list, as discovery does when nobody answers. On the
  // failure code, out is not written.
  int AnswerBroadcast(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
    AgentRequest request;
    request.type = pdu->get_type();
    IPmsVarBindList* list = pdu->get_varbind_list();
    for (size_t i = 0; list != nullptr && i < list->count(); ++i)
      request.names.push_back(Dotted(pmc_oid_subids(list->get(i)->get_name())));
    requests.push_back(request);
    if (failFrom != 0 && static_cast<int>(requests.size()) >= failFrom) return sessionError;
    IPmsSnmpPacketList* packets = pms_create_packet_list(nullptr);
    for (const auto& [address, sysObjectID] : broadcastAnswers) {
      IPmsPdu* answer = pdu->clone(nullptr);
      answer->set_type(PMS_PDU_RESPONSE);
      // Only the first binding gets the sysObjectID; any further ones go back as they were sent.
      if (answer->get_varbind_list() != nullptr && answer->get_varbind_list()->count() != 0) {
        IPmsSnmpValue* value = pms_create_value(PMS_TYPE_OBJECT_ID, nullptr);
        value->set_text(Expand(sysObjectID).c_str());
        answer->get_varbind_list()->get(0)->set_value(value);
      }
      // Each answer gets its own copy of the target with the answering device's address, which is
      // how callers tell the devices apart.
      IPmsSnmpTarget* source = target->clone(nullptr);
      IPmcNetworkAddress* sourceAddress = pmc_create_network_address_from_text(address.c_str(), 161, nullptr);
      source->set_address(sourceAddress);
      sourceAddress->release();
      IPmsSnmpPacket* packet = pms_create_packet(nullptr);
      packet->set_pdu(answer);
      packet->set_target(source);
      packets->push_back(packet);
    }
    *out = packets;
    return 0;
  }

  // Answers in place. The return value is the session's result, 0 whenever an answer came back,
  // even one that carries an SNMP error status. Only failFrom makes the exchange itself fail.
  int Answer(IPmsPdu* pdu, IPmsSnmpTarget* target) {
    AgentRequest request;
    request.type = pdu->get_type();
    if (target->get_kind() == PMS_TARGET_COMMUNITY) {
      IPmsCommunityTarget* community = nullptr;
      target->query_interface(PMS_TIID_COMMUNITY, reinterpret_cast<void**>(&community));
      if (community != nullptr && community->get_community() != nullptr) request.community = community->get_community();
    }
    IPmsVarBindList* list = pdu->get_varbind_list();
    for (size_t i = 0; list != nullptr && i < list->count(); ++i) {
      IPmsVarBind* binding = list->get(i);
      request.names.push_back(Dotted(pmc_oid_subids(binding->get_name())));
      CPmcByteString text;
      if (binding->get_value() != nullptr) binding->get_value()->get_text(&text);
      request.values.push_back(text.c_str());
    }
    requests.push_back(request);
    // The request is already recorded, so counting starts at 1: with failFrom 3 the first two are
    // answered, and the third and later ones fail with their PDU untouched.
    if (failFrom != 0 && static_cast<int>(requests.size()) >= failFrom) return sessionError;

    // A PDU may be sent again after an error, so what an earlier answer left is cleared first.
    pdu->set_error_status(0);
    pdu->set_error_index(0);
    // tooBig is status 1 and concerns the whole request, so the error index stays 0. With a limit
    // of 2, two bindings pass and three do not.
    if (maxBindings != 0 && list != nullptr && list->count() > maxBindings) {
      pdu->set_error_status(1);
      pdu->set_type(PMS_PDU_RESPONSE);
      return 0;
    }
    if (pdu->get_type() == PMS_PDU_GET_NEXT && getNextErrorStatus != 0) {
      pdu->set_error_status(getNextErrorStatus);
      pdu->set_error_index(1);
      pdu->set_type(PMS_PDU_RESPONSE);
      return 0;
    }
    for (size_t i = 0; list != nullptr && i < list->count(); ++i) {
      IPmsVarBind* binding = list->get(i);
      const PmcSubids name = pmc_oid_subids(binding->get_name());
      const int32_t status = AnswerOne(pdu->get_type(), name, binding);
      // Stops at the first failure and reports its position counted from 1, so a failing second
      // binding gives index 2. Bindings after it are left as they were sent.
      if (status != 0) {
        pdu->set_error_status(status);
        pdu->set_error_index(static_cast<int64_t>(i + 1));
        break;
      }
    }
    // Set last, because the loop above reads the type for every binding to know what was asked.
    pdu->set_type(PMS_PDU_RESPONSE);
    return 0;
  }

 private:
  void Put(const std::string& oid, int type, const std::string& text) {
    AgentObject object;
    object.type = type;
    object.text = text;
    m_objects[Ids(oid)] = object;
  }

  // Makes a new value on each call, since the binding that receives it owns it. A NULL object has
  // no content to set.
  static IPmsSnmpValue* MakeValue(const AgentObject& object) {
    IPmsSnmpValue* value = pms_create_value(object.type, nullptr);
    if (object.type == PMS_TYPE_OCTET_STRING)
      value->set_bytes(object.bytes.data(), object.bytes.size());
    else if (object.type != PMS_TYPE_NULL)
      value->set_text(object.text.c_str());
    return value;
  }

  static void Rename(IPmsVarBind* binding, const PmcSubids& name) {
    IPmsObjectId* oid = pms_create_oid(nullptr);
    oid->set_subids(name.data(), name.size());
    binding->set_name(oid);
  }

  // Answers one binding and returns its SNMP error status, 0 when it was filled in.
  int32_t AnswerOne(int32_t type, const PmcSubids& name, IPmsVarBind* binding) {
    if (type == PMS_PDU_GET) {
      const auto it = m_objects.find(name);
      if (it == m_objects.end()) {
        // SNMPv1 has no exception values, so a missing object fails the request with noSuchName.
        // Later versions mark just this binding, and the others are still answered.
        if (v1) return 2;
        binding->set_value(pms_create_value(PMS_TYPE_NO_SUCH_OBJECT, nullptr));
        return 0;
      }
      binding->set_value(MakeValue(it->second));
      return 0;
    }
    if (type == PMS_PDU_GET_NEXT) {
      // Finds the first name strictly after the one asked for, so sending back the name just
      // received moves a walk on by one object. The name asked for need not exist.
      const auto it = m_objects.upper_bound(name);
      if (it == m_objects.end()) {
        if (v1) return 2;
        binding->set_value(pms_create_value(PMS_TYPE_END_OF_MIB_VIEW, nullptr));
        return 0;
      }
      Rename(binding, it->first);
      binding->set_value(MakeValue(it->second));
      return 0;
    }
    if (type == PMS_PDU_SET) {
      const auto it = m_objects.find(name);
      // A missing object and a read-only one both answer 2, whatever v1 says. setErrorStatus
      // applies only once the object has been found writable.
      if (it == m_objects.end() || !it->second.writable) return 2;
      if (setErrorStatus != 0) return setErrorStatus;
      CPmcByteString text;
      binding->get_value()->get_text(&text);
      it->second.text = text.c_str();
      return 0;
    }
    // Any other request type is answered with genErr.
    return 5;
  }

  std::map<PmcSubids, AgentObject> m_objects;
};

// Passes requests on to an agent it does not own. Only the calls that take a PDU and a target
// reach it; the packet forms are refused with -5 and leave no record.
class TestAgentSession : public IPmsRequestSession {
 public:
  explicit TestAgentSession(TestAgent* agent) : m_agent(agent) {}
  void release() override { delete this; }
  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override { return m_agent->Answer(pdu, target); }
  int send_sync(IPmsSnmpPacket*) override { return -5; }
  int send_broad_cast_sync(IPmsSnmpPacket*, IPmsSnmpPacketList**) override { return -5; }
  int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override {
    return m_agent->AnswerBroadcast(pdu, target, out);
  }

 private:
  TestAgent* m_agent;
};

// Points the dispatcher at one agent for the life of the object.
class ScopedTestAgent {
 public:
  explicit ScopedTestAgent(TestAgent* agent) {
    // Set before the factory is installed, so that a session made right away already finds its
    // agent. The destructor goes the other way round.
    s_agent = agent;
    m_previous = pms_set_session_factory(&Make);
  }
  ~ScopedTestAgent() {
    pms_set_session_factory(m_previous);
    // Cleared, not put back to an earlier agent, so only one scope may be alive at a time.
    s_agent = nullptr;
  }
  ScopedTestAgent(const ScopedTestAgent&) = delete;
  ScopedTestAgent& operator=(const ScopedTestAgent&) = delete;

 private:
  // Ignores the kind of session asked for: all versions are served by the same agent.
  static IPmsRequestSession* Make(int, int* err) {
    if (err != nullptr) *err = 0;
    return new TestAgentSession(s_agent);
  }
  static inline TestAgent* s_agent = nullptr;
  PmsSessionFactory m_previous;
};

}  // namespace ndqtest
