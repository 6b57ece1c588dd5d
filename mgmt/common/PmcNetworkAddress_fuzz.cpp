// Address texts come from users and from devices' answers: parsing,
// normalising, comparing and copying any text must not crash, and an address
// that normalises keeps its text through a second normalisation.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcNetworkAddress.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t port = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string z = text.c_str();
  int err = 0;
  IPmcNetworkAddress* address = pmc_create_network_address_from_text(z.c_str(), port, &err);
  if (address == nullptr) return 0;
  (void)address->is_valid();
  (void)address->get_protocol();
  if (address->normalize() == 0) {
    const std::string once = address->get_text() != nullptr ? address->get_text() : "";
    IPmcNetworkAddress* copy = nullptr;
    if (address->clone(&copy) == 0 && copy != nullptr) {
      Check(copy->equals(address));
      if (copy->normalize() == 0) Check(std::string(copy->get_text() != nullptr ? copy->get_text() : "") == once);
      copy->release();
    }
  }
  IPmcNetworkAddress* other = pmc_create_network_address(&err);
  if (other != nullptr) {
    (void)other->set(z.c_str(), static_cast<IPmcNetworkAddress::EProtocol>(data[0] & 7), port);
    (void)other->equals(address);
    (void)other->normalize();
    other->release();
  }
  address->release();
  return 0;
}
