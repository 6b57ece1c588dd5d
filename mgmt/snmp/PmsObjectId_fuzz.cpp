// Identifier texts come from users (command lines, settings) and from
// devices (table indexes in names they answer): parsing, relating and
// indexing any text must not crash, and a text that parses keeps its
// sub-identifiers through a round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/snmp/PmcWalkRow.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/testing/PmsTestSupport.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

using pmstest::Ptr;

constexpr int kIndexTypes[] = {PMS_TYPE_INTEGER, PMS_TYPE_OCTET_STRING, PMS_TYPE_OBJECT_ID, PMS_TYPE_IP_ADDRESS,
                               PMS_TYPE_GAUGE32, PMS_TYPE_IPV6_ADDRESS};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text = all.c_str();  // the calls take zero-terminated texts
  const size_t cut = text.find('|');
  const std::string first = text.substr(0, cut);
  const std::string second = cut == std::string::npos ? std::string() : text.substr(cut + 1);

  int err = 0;
  Ptr<IPmsObjectId> oid(pms_create_oid_from_text(first.c_str(), &err));
  if (!oid) return 0;
  (void)pms_oid_text_is_valid(first.data(), first.size());
  size_t count = 0;
  const uint32_t* subids = oid->get_subids(&count, &err);

  PmcSubids parsed;
  if (pmc_parse_subids(first.c_str(), &parsed) && subids != nullptr && oid->is_valid()) {
    Check(parsed.size() == count);
    for (size_t i = 0; i < count; ++i) Check(parsed[i] == subids[i]);
    // The numbers print as a text that parses to them again.
    Ptr<IPmsObjectId> copy(pms_create_oid(&err));
    if (copy && copy->set_subids(parsed.data(), parsed.size()) == 0) {
      Ptr<CPmcByteString> printed(pmc_create_byte_string());
      if (printed && copy->get_text(printed.get()) == 0) {
        PmcSubids again;
        Check(pmc_parse_subids(printed->c_str(), &again) && again == parsed);
      }
    }
  }

  (void)oid->compare_text(second.c_str(), &err);
  const int type = kIndexTypes[mode % std::size(kIndexTypes)];
  const int implied = (mode >> 3) & 1;
  Ptr<IPmsObjectId> indexed(static_cast<IPmsObjectId*>(oid->clone(&err)));
  if (indexed) {
    (void)indexed->append_index_text(second.c_str(), type, implied);
    Ptr<IPmsSnmpValue> value(indexed->get_index_value(type, &err, implied));
    Ptr<IPmsSnmpValue> taken(indexed->take_index_value(type, &err, implied, (mode >> 4) & 3));
    (void)indexed->remove_prefix_text(second.c_str());
    (void)indexed->append_text(second.c_str());
    Ptr<CPmcByteString> prefix(indexed->take_prefix_text((mode >> 6) & 3, &err));
  }
  return 0;
}
