#pragma once
// Helpers shared by the management library's tests: owning pointers for the
// library's objects, hex byte vectors, message building and decoding, and a
// log sink that keeps the lines written to it.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/snmp/PmsCodecRegistry.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace pmstest {

struct Releaser {
  template <class T>
  void operator()(T* object) const {
    if (object != nullptr) object->release();
  }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

using Bytes = std::vector<uint8_t>;

// "30 20 02 01" -> bytes (blanks between pairs are optional).
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  int high = -1;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

inline Ptr<IPmsObjectId> Oid(const char* text) { return Ptr<IPmsObjectId>(pms_create_oid_from_text(text, nullptr)); }

inline Ptr<IPmsSnmpValue> Value(int type, const char* text = nullptr) {
  return Ptr<IPmsSnmpValue>(text != nullptr ? pms_create_value_from_text(text, type, nullptr)
                                            : pms_create_value(type, nullptr));
}

inline Ptr<IPmsSnmpValue> ByteValue(int type, const Bytes& bytes) {
  Ptr<IPmsSnmpValue> value(pms_create_value(type, nullptr));
  value->set_bytes(bytes.data(), bytes.size());
  return value;
}

inline Ptr<IPmsCommunityTarget> Target(int32_t version, const char* community, uint64_t maxSize = 1400) {
  Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
  target->set_version(version);
  target->set_community(community);
  target->set_max_message_size(maxSize);
  return target;
}

inline Ptr<IPmsPdu> Pdu(int32_t type, int32_t requestId) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(type);
  pdu->set_request_id(requestId);
  return pdu;
}

// Adds a binding; the PDU takes name and value over.
inline void Bind(IPmsPdu* pdu, const char* name, Ptr<IPmsSnmpValue> value) {
  pdu->add_varbind(pms_create_oid_from_text(name, nullptr), value.release());
}

// The message the codec wrote, or an empty vector with the error in rc.
inline Bytes Encode(IPmsPdu* pdu, IPmsSnmpTarget* target, int* rc = nullptr, size_t* bindingsDone = nullptr) {
  CPmcByteBuffer buffer;
  int result = pms_get_codec_registry()->encode(pdu, target, &buffer, bindingsDone);
  if (rc != nullptr) *rc = result;
  if (result != 0) return Bytes();
  return Bytes(buffer.get_cursor(), buffer.get_cursor() + buffer.get_length());
}

// Decodes exactly these bytes (a copy the decoder reads in place).
inline int Decode(const Bytes& bytes, IPmsPdu* pdu, IPmsSnmpTarget* target, int targetKind = 0) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  CPmcByteBuffer buffer;
  buffer.attach(copy.get(), bytes.size(), CPmcByteBuffer::kModeBorrowed);
  return pms_get_codec_registry()->decode(&buffer, pdu, target, targetKind);
}

inline std::string Text(const IPmsSnmpValue* value) {
  if (value == nullptr) return "<none>";
  int rc = 0;
  Ptr<CPmcByteString> text(value->to_string(&rc));
  if (text == nullptr) return "<no memory>";
  return std::string(text->c_str(), text->length());
}

// Keeps every line written to it.
class CaptureSink : public IPmcLogSink {
 public:
  explicit CaptureSink(const char* name = "capture") : m_name(name) {}
  int query_interface(const char*, void** out) override {
    if (out != nullptr) *out = nullptr;
    return -4;
  }
  void destroy() override {}
  const char* get_type() override { return "capture"; }
  const char* get_name() override { return m_name.c_str(); }
  int write_line(const char* line) override {
    lines.emplace_back(line);
    return 0;
  }
  bool Contains(const std::string& text) const {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  std::string m_name;
};

// Turns on every level of one category with a capture sink, for the test's
// life; the log manager is reset afterwards.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(const char* category) {
    IPmcLogCategory* target = pmc_get_log_manager()->get_category(category, nullptr);
    target->add_sink(&sink);
    target->set_level_mask(PMC_LOG_ALL);
  }
  ~ScopedLogCapture() { pmc_get_log_manager()->reset(); }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  CaptureSink sink;
};

}  // namespace pmstest
