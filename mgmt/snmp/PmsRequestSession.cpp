/*
 * Sends SNMP requests as datagrams, waits for matching answers and tries again as often as the
 * target allows. A single request goes from send_sync() through prepare_socket() to
 * _send_and_receive(), which encodes, sends and receives; when that reports a part count,
 * fragment_process() splits the bindings, sends the parts one by one and merges their answers into
 * the caller's PDU. A broadcast collects one packet per answering address in a list instead. Both
 * paths match answers by request id and port and use the session's one socket member, so
 * prepare_socket() has to run before anything is sent.
 */
#include "mgmt/snmp/PmsRequestSession.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>

#include <debugapi.h>
#include "mgmt/common/DataGramSocket.h"
#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/common/PmcNetworkHelper.h"
#include "mgmt/snmp/PmsCodecRegistry.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsVarBind.h"
#include <windows.h>

namespace {

IPmcLogCategory* snmp_log() { return pmc_get_log_category(&g_pmcSnmpLog); }

// Internal results, never returned to a caller.
constexpr int kOtherRequestId = -251;
// A datagram larger than the receive block: dropped like a foreign answer.
constexpr int kOversizedDropped = 1;

constexpr int kTimeout = -203;
constexpr int kTooBig = -210;
constexpr int kRequestTooBig = -211;
constexpr int kCannotSplit = -212;
constexpr int kDecodeError = -250;

// A split request whose parts are split again goes this deep at most; each
// level at least halves the bindings, so a real request never gets near it.
constexpr int kMaxSplitDepth = 32;

// Masks the start to 30 bits, so at least 2^30 ids follow before the signed value turns negative.
// Without a random source, mixing the process id into the tick count helps to keep processes
// started in the same tick apart.
uint32_t first_request_id() {
  try {
    std::random_device source;
    // Far from the wrap, so a run of the process never reaches it.
    return source() & 0x3FFFFFFFu;
  } catch (const std::exception& error) {
    pal::OutputCaughtException("pms: no random source for request ids", error);
    return (GetTickCount() ^ (GetCurrentProcessId() << 16)) & 0x3FFFFFFFu;
  } catch (...) {
    return (GetTickCount() ^ (GetCurrentProcessId() << 16)) & 0x3FFFFFFFu;
  }
}

const char* text_of(IPmcNetworkAddress* address) {
  return address != nullptr && address->get_text_string() != nullptr ? address->get_text() : "";
}

// Rounds up: 10 bindings with 4 fitting give (10 + 4 - 1) / 4 = 3 parts. b must be above zero.
uint32_t ceil_div(size_t a, size_t b) { return static_cast<uint32_t>((a + b - 1) / b); }

// Owns what the receive loop gets, for one turn.
struct ReceivedAnswer {
  CPmcByteBuffer* buffer = nullptr;
  IPmcNetworkAddress* source = nullptr;
  ReceivedAnswer() = default;
  ReceivedAnswer(const ReceivedAnswer&) = delete;
  ReceivedAnswer& operator=(const ReceivedAnswer&) = delete;
  ~ReceivedAnswer() { reset(); }
  void reset() {
    if (buffer != nullptr) buffer->release();
    if (source != nullptr) source->release();
    buffer = nullptr;
    source = nullptr;
  }
};

// The rest of a receive window after some time passed.
void shrink_window(int32_t& window, DWORD& start) {
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps to 0. With 5000 ms left and 1200 ms
  // gone the window becomes 3800; start moves to now, so the next call counts only new time.
  const DWORD elapsed = now - start;
  start = now;
  window = elapsed >= static_cast<DWORD>(window) ? 0 : window - static_cast<int32_t>(elapsed);
}

}  // namespace

// fetch_add() returns the old value, so adding 1 again yields the id just reserved. The counter is
// shared by all sessions of the process, and concurrent callers get different ids.
int32_t pms_next_request_id() {
  static std::atomic<uint32_t> s_counter{first_request_id()};
  return static_cast<int32_t>(s_counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

IPmsRequestSession* pms_create_request_session(int* err) {
  RequestSession* session = pmc_new<RequestSession>();
  if (err != nullptr) *err = session != nullptr ? 0 : -3;
  return session;
}

RequestSession::~RequestSession() {
  if (m_socket != nullptr) m_socket->release();
}

void RequestSession::release() { delete this; }

// Steps -----------------------------------------------------------------------------------------

int RequestSession::prepare_socket(int protocol, uint16_t localPort, bool fresh) {
  // One socket serves the requests of a walk: late answers to earlier
  // requests that reach it carry other request ids and are dropped.
  if (!fresh && m_socket != nullptr && m_socketShared && m_socketProtocol == protocol && m_socketPort == localPort)
    return 0;
  // The pointer is cleared before a new socket is made, so a failed create leaves no released
  // socket behind for the destructor.
  if (m_socket != nullptr) m_socket->release();
  m_socket = nullptr;
  const int rc = localPort != 0 ? pmc_create_datagram_socket_on_port(protocol, localPort, &m_socket)
                                : pmc_create_datagram_socket(protocol, &m_socket);
  m_socketProtocol = protocol;
  m_socketPort = localPort;
  // A socket made with fresh is not reused: a broadcast switches it to broadcast mode and late
  // answers may still reach it, so the next send_sync() opens its own.
  m_socketShared = rc == 0 && !fresh;
  return rc;
}

// Gives the PDU a new request id on each call and returns a buffer the caller must release, or
// null with the reason in err. bindingsDone tells how many bindings fitted, from which
// _send_and_receive() works out the parts.
CPmcByteBuffer* RequestSession::encode_request(IPmsPdu* pdu, IPmsSnmpTarget* target, int* err, size_t* bindingsDone) {
  CPmcByteBuffer* buffer = pmc_create_byte_buffer(err);
  if (buffer == nullptr) return nullptr;
  pdu->set_request_id(pms_next_request_id());
  *err = pms_get_codec_registry()->encode(pdu, target, buffer, bindingsDone);
  if (*err != 0) {
    buffer->release();
    return nullptr;
  }
  return buffer;
}

int RequestSession::send_encoded(CPmcByteBuffer* buffer, IPmcNetworkAddress* address) {
  return m_socket->send(buffer->get_cursor(), static_cast<uint32_t>(buffer->get_length()), address);
}

// On success the caller owns the buffer and the source address, which the loops put into a
// ReceivedAnswer. Null with kOversizedDropped does not end the wait.
CPmcByteBuffer* RequestSession::receive_raw(int32_t timeout, IPmcNetworkAddress** source, int* err) {
  *source = nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(kReceiveBlockSize));
  if (block == nullptr) {
    *err = -3;
    return nullptr;
  }
  int32_t length = 0;
  *err = m_socket->receive(block, kReceiveBlockSize, timeout, &length, source);
  if (*err != 0) {
    std::free(block);
    if (*err == -204 && m_socket->get_last_error() == WSAEMSGSIZE) {
      snmp_log()->print(PMC_LOG_WARN, "_send_and_receive(): received packet is larger than %d bytes; dropped.",
                        static_cast<int>(kReceiveBlockSize));
      *err = kOversizedDropped;
    }
    return nullptr;
  }
  // Keep only what arrived.
  if (length > 0) {
    // If realloc() fails, the old block is still valid and stays in use at full size. A length of
    // 0 skips the call, as it could free the block.
    if (auto* shrunk = static_cast<uint8_t*>(std::realloc(block, static_cast<size_t>(length)))) block = shrunk;
  }
  CPmcByteBuffer* buffer = pmc_create_byte_buffer(err);
  if (buffer == nullptr) {
    std::free(block);
    (*source)->release();
    *source = nullptr;
    return nullptr;
  }
  buffer->attach(block, static_cast<size_t>(length > 0 ? length : 0), CPmcByteBuffer::kModeHeap);
  return buffer;
}

int RequestSession::decode_response(CPmcByteBuffer* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  // The answer's header goes into a target of its own: the caller's keeps
  // its address, version and community whatever the answer says.
  return pms_get_codec_registry()->decode(buffer, pdu, nullptr, target->get_kind());
}

// Sorts an answer by its header alone, before anything is decoded into the caller's PDU:
// kOtherRequestId means drop it and wait on, kTooBig that the agent could not fit its answer, 0
// that it is worth decoding.
int RequestSession::check_received_raw_packet(IPmsPdu* pdu, IPmsSnmpTarget* target, CPmcByteBuffer* answer) {
  int32_t status = 0;
  int32_t id = 0;
  int32_t type = -1;
  // An answer whose header does not read is as good as someone else's.
  if (pms_get_codec_registry()->peek_response(answer, &status, &id, target->get_kind(), &type) != 0)
    return kOtherRequestId;
  // Only a Response answers: an echo of the request, a trap or any other
  // PDU is dropped, whatever id it carries.
  if (type != PMS_PDU_RESPONSE) {
    snmp_log()->print(PMC_LOG_DEBUG, "[RequestSession::check_received_raw_packet] PDU type %d is not a response.",
                      static_cast<int>(type));
    return kOtherRequestId;
  }
  if (id != pdu->get_request_id()) {
    snmp_log()->print(PMC_LOG_DEBUG,
                      "[RequestSession::check_received_raw_packet] request id not match. sended packet[%ud]:received "
                      "packet[%ud].",
                      static_cast<unsigned>(pdu->get_request_id()), static_cast<unsigned>(id));
    return kOtherRequestId;
  }
  // In SNMP, error status 1 is tooBig; answers with another error status go on to be decoded like
  // any Response.
  return status == 1 ? kTooBig : 0;
}

// One request ---------------------------------------------------------------------------------------

int RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  if (pdu == nullptr || target == nullptr || target->get_address() == nullptr) return -2;
  int rc = prepare_socket(target->get_address()->get_protocol(), target->get_port());
  if (rc != 0) return rc;
  uint32_t parts = 0;
  rc = _send_and_receive(pdu, target, &parts);
  // A non-zero parts means the request, or the answer to it, was too large; the result of the
  // split then replaces the first one. The parts use the socket prepared above.
  if (parts != 0) rc = fragment_process(pdu, target, parts, 0);
  return rc;
}

// Takes the PDU and target out for the call and puts the same objects back whatever the result. A
// packet lacking either one gets -2 from the overload above.
int RequestSession::send_sync(IPmsSnmpPacket* packet) {
  if (packet == nullptr) return -2;
  IPmsPdu* pdu = packet->take_pdu();
  IPmsSnmpTarget* target = packet->take_target();
  const int rc = send_sync(pdu, target);
  packet->set_pdu(pdu);
  packet->set_target(target);
  return rc;
}

// Runs one request through its tries; an accepted answer is decoded into pdu. If a split is needed
// it sets parts and returns non-zero; otherwise parts stays untouched, so the caller has to start
// it at 0.
int RequestSession::_send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, uint32_t* parts) {
  if (pdu == nullptr || target == nullptr || target->get_address() == nullptr) return -2;
  IPmcLogCategory* log = snmp_log();
  IPmcNetworkAddress* destination = target->get_address();
  const int32_t timeout = target->get_timeout();
  const int32_t retries = target->get_retries();
  // Without a window or a try there can be no answer, and success without
  // one would be a lie.
  if (timeout <= 0 || retries < 0) return -2;

  int rc = 0;
  size_t done = 0;
  CPmcByteBuffer* request = encode_request(pdu, target, &rc, &done);
  if (request == nullptr) {
    if (rc == kRequestTooBig) {
      const IPmsVarBindList* list = pdu->get_varbind_list();
      // If 4 of 10 bindings fitted, 3 parts follow, which fragment_pdu() fills with 4, 3 and 3. If
      // all fitted and the message was still too large, there is no ratio to go by, so it is
      // halved.
      const size_t count = list != nullptr ? list->count() : 0;
      // Not even one binding fits: no split can help.
      if (done == 0) return kCannotSplit;
      *parts = done == count ? 2 : ceil_div(count, done);
    }
    return rc;
  }
  // Encoding may succeed and still exceed what the target accepts. 3000 bytes against a limit of
  // 1400 give 3 parts.
  const uint64_t maxSize = target->get_max_message_size();
  if (request->get_length() > maxSize) {
    *parts = ceil_div(request->get_length(), static_cast<size_t>(maxSize));
    request->release();
    return kRequestTooBig;
  }

  log->print(PMC_LOG_INFO, "_send_and_receive(): timeout= %d, retries=%d", timeout, retries);
  int status = 0;
  bool ended = false;
  // The sum is unsigned, so the largest retry count does not overflow; 2 retries give 3 tries.
  // Each try sends the same bytes with the same id, so a late answer to an earlier try still
  // counts.
  for (uint32_t attempt = 0; attempt < static_cast<uint32_t>(retries) + 1 && !ended; ++attempt) {
    log->print(PMC_LOG_DEBUG, "_send_and_receive(): try %d, destination=%s", static_cast<int>(attempt),
               text_of(destination));
    rc = send_encoded(request, destination);
    if (rc != 0) {
      request->release();
      return rc;
    }
    int32_t window = timeout;
    DWORD start = GetTickCount();
    while (window > 0 && !ended) {
      ReceivedAnswer answer;
      answer.buffer = receive_raw(window, &answer.source, &rc);
      if (answer.buffer == nullptr && rc == kTimeout) {
        log->print(PMC_LOG_ERROR, "_send_and_receive(): receive timeout.");
        status = kTimeout;
        break;
      }
      if (answer.buffer == nullptr && rc != kOversizedDropped) {
        log->print(PMC_LOG_ERROR, "_send_and_receive(): error=%d.", rc);
        status = rc;
        ended = true;
        break;
      }
      if (answer.buffer != nullptr) {
        log->print(PMC_LOG_DEBUG, "_send_and_receive(): receive from %s", text_of(answer.source));
        // Only the address and port the request went to may answer it.
        if (!answer.source->equals(destination) || answer.source->get_port() != destination->get_port()) {
          log->print(PMC_LOG_DEBUG, "_send_and_receive(): answer from %s:%d is not from the destination; dropped.",
                     text_of(answer.source), answer.source->get_port());
        } else {
          rc = check_received_raw_packet(pdu, target, answer.buffer);
          if (rc == kTooBig) {
            log->print(PMC_LOG_DEBUG, "_send_and_receive(): receive packet is too big.");
            status = kTooBig;
            ended = true;
            break;
          }
          if (rc != kOtherRequestId) {
            rc = decode_response(answer.buffer, pdu, target);
            // An answer that does not decode is treated like a stray one and the wait goes on; any
            // other result ends the request.
            if (rc != kDecodeError) {
              status = rc;
              ended = true;
              break;
            }
          }
        }
      }
      // A dropped answer: wait on with what is left of the window.
      shrink_window(window, start);
      status = kTimeout;
    }
  }
  request->release();
  // The agent does not say how much would fit, so the request is halved, level by level, down to a
  // single binding if need be.
  if (status == kTooBig) *parts = 2;
  return status;
}

// Splitting ----------------------------------------------------------------------------------------

IPmsPduList* RequestSession::fragment_pdu(IPmsPdu* pdu, uint32_t parts, int* err) {
  IPmsPduList* list = pms_create_pdu_list(err);
  if (list == nullptr) return nullptr;
  IPmsVarBindList* bindings = pdu->take_varbind_list();
  const size_t count = bindings != nullptr ? bindings->count() : 0;
  // 7 bindings in 3 parts: per is 2 and rest is 1, so the first part gets 3 and the others 2.
  const size_t per = parts != 0 ? count / parts : 0;
  const size_t rest = parts != 0 ? count % parts : 0;
  // Fewer bindings than parts, such as 1 binding for 2 parts: the PDU gets its list back unchanged
  // and the splitting ends here.
  if (per == 0) {
    snmp_log()->print(PMC_LOG_ERROR, "[RequestSession::fragment_pdu] can't fragment the packet[%d] any more.",
                      static_cast<int>(pdu->get_request_id()));
    pdu->set_varbind_list(bindings);
    list->release();
    *err = kCannotSplit;
    return nullptr;
  }
  *err = 0;
  for (uint32_t i = 0; i < parts && *err == 0; ++i) {
    IPmsPdu* part = pdu->clone(err);
    if (part == nullptr) break;
    IPmsVarBindList* share = bindings->split_front(per + (i < rest ? 1 : 0), err);
    if (share == nullptr) {
      part->release();
      break;
    }
    part->set_varbind_list(share);
    if ((*err = list->push_back(part)) != 0) part->release();
  }
  if (*err != 0) {
    // Give the PDU its bindings back, in their order.
    CPmsListPosition* position = list->create_position(nullptr);
    IPmsVarBindList* restored = nullptr;
    int rc = 0;
    restored = pms_create_varbind_list(&rc);
    for (IPmsPdu* part; restored != nullptr && position != nullptr && (part = list->get(position)) != nullptr;
         list->next(position)) {
      while (IPmsVarBind* binding = part->take_front_varbind())
        if (restored->append(binding) != 0) binding->release();
    }
    while (restored != nullptr && bindings->count() != 0) {
      IPmsVarBind* binding = bindings->take_front();
      if (restored->append(binding) != 0) binding->release();
    }
    list->release_position(position);
    if (restored != nullptr) {
      bindings->release();
      bindings = restored;
    }
    pdu->set_varbind_list(bindings);
    list->release();
    return nullptr;
  }
  pdu->set_varbind_list(bindings);
  // The shares add up to per * parts + rest, which is count, so a binding left here means
  // split_front() gave out fewer than asked.
  if (bindings->count() != 0) {
    snmp_log()->print(PMC_LOG_ERROR, "[RequestSession::fragment_pdu] vb size of a fragmented packet is zero.");
    list->release();
    *err = -1;
    return nullptr;
  }
  return list;
}

// Sends the parts in order and stops at the first that fails. A part that is itself too large is
// split one level deeper and gets the merged answer back into itself, so the merge here needs no
// special case. Example: 8 bindings become 4 and 4; if the first 4 are refused, they become 2 and
// 2.
int RequestSession::fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, uint32_t parts, int depth) {
  if (depth >= kMaxSplitDepth) return kCannotSplit;
  int rc = 0;
  IPmsPduList* list = fragment_pdu(pdu, parts, &rc);
  if (list == nullptr) return rc;
  snmp_log()->print(PMC_LOG_INFO, "[RequestSession::fragment_process] packet[%d] is fragmented to %d.",
                    static_cast<int>(pdu->get_request_id()), static_cast<int>(parts));
  CPmsListPosition* position = list->create_position(&rc);
  if (position != nullptr) {
    for (IPmsPdu* part; rc == 0 && (part = list->get(position)) != nullptr; list->next(position)) {
      uint32_t subParts = 0;
      rc = _send_and_receive(part, target, &subParts);
      if (subParts != 0) rc = fragment_process(part, target, subParts, depth + 1);
    }
    list->release_position(position);
  }
  if (rc == 0) rc = merge_fragment_responses(list, pdu);
  list->release();
  return rc;
}

// Builds one answer in pdu from the answers of the parts, moving their bindings over in order. It
// relies on fragment_pdu() having emptied the list of pdu, as bindings are only appended.
int RequestSession::merge_fragment_responses(IPmsPduList* parts, IPmsPdu* pdu) {
  int rc = 0;
  CPmsListPosition* position = parts->create_position(&rc);
  if (position == nullptr) return rc;
  if (const IPmsPdu* first = parts->get(position)) pdu->set_type(first->get_type());
  pdu->set_error_status(0);
  pdu->set_error_index(0);
  int64_t offset = 0;
  for (IPmsPdu* part; (part = parts->get(position)) != nullptr; parts->next(position)) {
    // Only the first error is kept. Its index counts from the start of its own part: with 4
    // bindings in the part before, index 2 becomes 6.
    if (pdu->get_error_status() == 0 && part->get_error_status() != 0) {
      pdu->set_error_status(part->get_error_status());
      pdu->set_error_index(offset + part->get_error_index());
    }
    const IPmsVarBindList* bindings = part->get_varbind_list();
    const size_t count = bindings != nullptr ? bindings->count() : 0;
    while (IPmsVarBind* binding = part->take_front_varbind()) {
      if ((rc = pdu->append_varbind(binding)) != 0) {
        binding->release();
        break;
      }
    }
    if (rc != 0) break;
    offset += static_cast<int64_t>(count);
  }
  parts->release_position(position);
  return rc;
}

// Broadcast ------------------------------------------------------------------------------------------

int RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) {
  if (packet == nullptr) return -2;
  IPmsPdu* pdu = packet->take_pdu();
  IPmsSnmpTarget* target = packet->take_target();
  const int rc = send_broad_cast_sync(pdu, target, out);
  packet->set_pdu(pdu);
  packet->set_target(target);
  return rc;
}

// For IP any address may answer, as the caller checks port and request id. For IPX the first 8
// characters of the text are the network number and have to match; other protocols are refused.
bool RequestSession::is_acceptable_source(IPmcNetworkAddress* destination, IPmcNetworkAddress* source) {
  switch (destination->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_IPV4:
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      return true;
    case IPmcNetworkAddress::PROTOCOL_IPX: {
      const char* to = text_of(destination);
      const char* from = text_of(source);
      // Network 00000000 is the local network: any network may answer.
      return std::strncmp(to, "00000000", 8) == 0 || (std::strlen(from) >= 8 && std::strncmp(to, from, 8) == 0);
    }
    default:
      return false;
  }
}

// Tells whether source has no packet in the list yet. isNew means something only when 0 is
// returned; if no position can be made, it is left as it was.
int RequestSession::search_new_packet(IPmsSnmpPacketList* list, IPmcNetworkAddress* source, bool* isNew) {
  int rc = 0;
  CPmsListPosition* position = list->create_position(&rc);
  if (position == nullptr) return rc;
  *isNew = true;
  for (IPmsSnmpPacket* known; (known = list->get(position)) != nullptr; list->next(position)) {
    IPmsSnmpTarget* target = known->get_target();
    if (target != nullptr && target->get_address() != nullptr && target->get_address()->equals(source)) {
      *isNew = false;
      break;
    }
  }
  list->release_position(position);
  return 0;
}

// Decodes one answer into a packet of its own, with a target that takes the answer's header. Each
// object is created only if the one before it was, so rc keeps the first failure and the cleanup
// can go by null checks.
int RequestSession::add_received_packet(IPmsSnmpPacketList* list, CPmcByteBuffer* answer, IPmcNetworkAddress* source,
                                        IPmsSnmpTarget* target) {
  int rc = 0;
  IPmsSnmpTarget* newTarget = pms_create_target(target->get_kind(), &rc);
  IPmsPdu* newPdu = newTarget != nullptr ? pms_create_pdu(&rc) : nullptr;
  IPmsSnmpPacket* newPacket = newPdu != nullptr ? pms_create_packet(&rc) : nullptr;
  if (newPacket != nullptr) {
    rc = pms_get_codec_registry()->decode(answer, newPdu, newTarget, target->get_kind());
    if (rc == 0) rc = newTarget->set_address(source);
  }
  if (rc != 0) {
    if (newPacket != nullptr) newPacket->release();
    if (newPdu != nullptr) newPdu->release();
    if (newTarget != nullptr) newTarget->release();
    return rc;
  }
  // Joined only now: until here the three objects are released one by one on failure, and a packet
  // already holding the other two would release them again.
  newPacket->set_pdu(newPdu);
  newPacket->set_target(newTarget);
  if (list->push_back(newPacket) != 0) newPacket->release();
  return 0;
}

// Gathers answers until the last try runs out. On success out receives a list the caller releases,
// empty if nobody answered. The caller's PDU gets a new request id but no answer, as answers are
// decoded into PDUs of their own.
int RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
  IPmcLogCategory* log = snmp_log();
  CPmcTraceScope trace("RequestSession::send_broad_cast_sync", log);
  if (pdu == nullptr || target == nullptr || out == nullptr || target->get_address() == nullptr) return -2;
  *out = nullptr;
  IPmcNetworkAddress* destination = target->get_address();
  int rc = prepare_socket(destination->get_protocol(), target->get_port(), true);
  if (rc == 0) rc = m_socket->set_broadcast(1);
  if (rc != 0) return rc;
  CPmcByteBuffer* request = encode_request(pdu, target, &rc, nullptr);
  if (request == nullptr) return rc;
  IPmsSnmpPacketList* list = pms_create_packet_list(&rc);
  if (list == nullptr) {
    request->release();
    return rc;
  }
  const int32_t timeout = target->get_timeout();
  const int32_t retries = target->get_retries();
  log->print(PMC_LOG_INFO, "broad cast: timeout= %d, retries=%d, destination=%s", timeout, retries,
             text_of(destination));
  int status = 0;
  // A negative retry count gives no try at all (and an empty list).
  const uint32_t tries = retries < 0 ? 0u : static_cast<uint32_t>(retries) + 1;
  bool ended = false;
  for (uint32_t attempt = 0; attempt < tries && !ended; ++attempt) {
    log->print(PMC_LOG_DEBUG, "broad cast: try %d.", static_cast<int>(attempt));
    if ((rc = send_encoded(request, destination)) != 0) {
      status = rc;
      break;
    }
    int32_t window = timeout;
    DWORD start = GetTickCount();
    while (window > 0) {
      ReceivedAnswer answer;
      answer.buffer = receive_raw(window, &answer.source, &rc);
      if (answer.buffer == nullptr && rc == kTimeout) {
        status = kTimeout;
        break;
      }
      if (answer.buffer == nullptr && rc != kOversizedDropped) {
        status = rc;
        ended = true;
        break;
      }
      // Any device may answer a broadcast, but only to this request and
      // from the port it was sent to.
      if (answer.buffer != nullptr && is_acceptable_source(destination, answer.source) &&
          answer.source->get_port() == destination->get_port() &&
          check_received_raw_packet(pdu, target, answer.buffer) != kOtherRequestId) {
        bool isNew = false;
        // Each try can make the same devices answer again, so only the first readable answer from
        // an address is kept.
        if ((rc = search_new_packet(list, answer.source, &isNew)) != 0) {
          log->print(PMC_LOG_ERROR, "[RequestSession::send_broad_cast_sync] fail search_new_packet().");
          status = rc;
          ended = true;
          break;
        }
        if (isNew) {
          log->print(PMC_LOG_DEBUG, "broad cast: receive from new address:%s", text_of(answer.source));
          // One device's unreadable answer does not spoil the others'.
          rc = add_received_packet(list, answer.buffer, answer.source, target);
          // Only a shortage stops the collecting here. A device whose answer could not be read is
          // not in the list, so its answer to a later try gets another chance.
          if (rc == -3) {
            status = rc;
            ended = true;
            break;
          }
          // The destination itself answered: it names one device, not a
          // broadcast or multicast group (whose members answer from their
          // own addresses), so nobody else will.
          if (destination->equals(answer.source)) {
            status = 0;
            ended = true;
            break;
          }
        }
      }
      shrink_window(window, start);
      status = kTimeout;
    }
  }
  request->release();
  // Running out of time is the normal end of a broadcast, so kTimeout counts as success, with
  // whatever was gathered.
  if (status == 0 || status == kTimeout) {
    *out = list;
    return 0;
  }
  log->print(PMC_LOG_ERROR, "broad cast: error=%d.", status);
  list->release();
  return status;
}
