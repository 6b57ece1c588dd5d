/*
 * Keeps an address text together with its protocol and port, and creates such addresses for the
 * rest of the library. Questions about what a text means, such as its protocol, its normal form or
 * whether two texts agree, go to the shared network helper; this code looks after storage and
 * ownership. A new text is copied with its hexadecimal capitals lowered and then swapped in
 * through replace_text, so a failed change leaves the old text in place. Results are 0 or a
 * negative code, and whoever receives an address or a text copy releases it.
 */
#include "mgmt/common/PmcNetworkAddress.h"

#include <cstring>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcNetworkHelper.h"

namespace {

// Winsock's family numbers.
constexpr int kFamilyInet = 2;
constexpr int kFamilyIpx = 6;
constexpr int kFamilyInet6 = 23;

}  // namespace

// An unknown protocol gives 0, which is AF_UNSPEC, so a lookup that uses the result as its family
// hint is open to either IP family.
int pmc_family_from_protocol(int protocol) {
  switch (protocol) {
    case IPmcNetworkAddress::PROTOCOL_IPV4:
      return kFamilyInet;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      return kFamilyIpx;
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      return kFamilyInet6;
    default:
      return 0;
  }
}

IPmcNetworkAddress::EProtocol pmc_protocol_from_family(int family) {
  switch (family) {
    case kFamilyInet:
      return IPmcNetworkAddress::PROTOCOL_IPV4;
    case kFamilyIpx:
      return IPmcNetworkAddress::PROTOCOL_IPX;
    case kFamilyInet6:
      return IPmcNetworkAddress::PROTOCOL_IPV6;
    default:
      return IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  }
}

// CPmcNetworkAddress ------------------------------------------------------------------------

CPmcNetworkAddress::~CPmcNetworkAddress() {
  if (m_text != nullptr) m_text->release();
}

void CPmcNetworkAddress::release() { delete this; }

// The caller owns the copy. For "2001:DB8::1" the first capital is at index 5, so the copy is cut
// back to "2001:" and the rest is appended one character at a time as "db8::1".
CPmcByteString* CPmcNetworkAddress::lowered_copy(const char* text, int* err) {
  CPmcByteString* copy = pmc_create_byte_string();
  if (copy == nullptr) {
    *err = -3;
    return nullptr;
  }
  // Only the hexadecimal capitals change, so numeric texts keep one spelling.
  const size_t length = std::strlen(text);
  *err = copy->set(text, length);
  for (size_t i = 0; *err == 0 && i < length; ++i) {
    // Letters beyond F are left alone, so a text such as "X1" comes through unchanged.
    if (text[i] < 'A' || text[i] > 'F') continue;
    // Rebuild from the first capital on; texts are short.
    *err = copy->set(text, i);
    for (size_t j = i; *err == 0 && j < length; ++j) {
      const char c = text[j] >= 'A' && text[j] <= 'F' ? static_cast<char>(text[j] + ('a' - 'A')) : text[j];
      *err = copy->append(&c, 1);
    }
    break;
  }
  if (*err != 0) {
    copy->release();
    return nullptr;
  }
  return copy;
}

// Takes over the caller's reference to the text and gives up the old one, so the caller must not
// release the text after this.
void CPmcNetworkAddress::replace_text(CPmcByteString* text) {
  if (m_text != nullptr) m_text->release();
  m_text = text;
}

// Sets the text and checks it. The first text fixes an unknown protocol; after that, a text of
// another protocol is refused with -2. The check comes before the swap, so a refusal changes
// nothing.
int CPmcNetworkAddress::set_text(const char* text) {
  if (text == nullptr) return -2;
  int rc = 0;
  CPmcByteString* copy = lowered_copy(text, &rc);
  if (copy == nullptr) return rc;
  EProtocol protocol = PROTOCOL_UNKNOWN;
  rc = pmc_get_address_protocol(text, &protocol);
  if (rc != 0 || (m_protocol != PROTOCOL_UNKNOWN && protocol != m_protocol)) {
    copy->release();
    return rc != 0 ? rc : -2;
  }
  if (m_protocol == PROTOCOL_UNKNOWN) m_protocol = protocol;
  replace_text(copy);
  return 0;
}

// Unlike set_text, this does not check what the text means. An unknown protocol or a port of 0
// means "keep the present one"; set_protocol and set_port are the way to store those values.
int CPmcNetworkAddress::set(const char* text, EProtocol protocol, uint16_t port) {
  if (text == nullptr) return -2;
  int rc = 0;
  CPmcByteString* copy = lowered_copy(text, &rc);
  if (copy == nullptr) return rc;
  replace_text(copy);
  if (protocol != PROTOCOL_UNKNOWN) m_protocol = protocol;
  if (port != 0) m_port = port;
  return 0;
}

// The text copy is required and belongs to the caller, while protocol and port may be null. An
// address without a text answers -2.
int CPmcNetworkAddress::get(CPmcByteString** textCopy, EProtocol* protocol, uint16_t* port) {
  if (textCopy == nullptr || m_text == nullptr) return -2;
  *textCopy = nullptr;
  const int rc = m_text->clone(textCopy);
  if (rc != 0) return rc;
  if (protocol != nullptr) *protocol = m_protocol;
  if (port != nullptr) *port = m_port;
  return 0;
}

int CPmcNetworkAddress::set_protocol(EProtocol protocol) {
  m_protocol = protocol;
  return 0;
}

int CPmcNetworkAddress::set_port(uint16_t port) {
  m_port = port;
  return 0;
}

// Texts are compared in normal form, so different spellings of one IPv6 address agree, and a text
// the helper cannot normalise equals nothing. The port rule works one way: 161 against an other of
// 0 matches, but 0 against an other of 161 does not.
bool CPmcNetworkAddress::equals(IPmcNetworkAddress* other) {
  if (other == nullptr || m_text == nullptr || other->get_text_string() == nullptr) return false;
  bool same = false;
  if (pmc_compare_address_texts(get_text(), other->get_text(), &same) != 0 || !same) return false;
  // A port of 0 in the other address matches any port.
  return m_protocol == other->get_protocol() && (other->get_port() == 0 || other->get_port() == m_port);
}

int CPmcNetworkAddress::clone(IPmcNetworkAddress** out) {
  if (out == nullptr) return -2;
  *out = nullptr;
  CPmcNetworkAddress* copy = pmc_new<CPmcNetworkAddress>();
  if (copy == nullptr) return -2;
  int rc = 0;
  // An address that has no text is copied field by field, since get_text would answer "" and the
  // copy would then hold an empty text instead of none.
  if (m_text != nullptr) {
    rc = copy->set(get_text(), m_protocol, m_port);
  } else {
    copy->m_protocol = m_protocol;
    copy->m_port = m_port;
  }
  if (rc != 0) {
    copy->release();
    return rc;
  }
  *out = copy;
  return 0;
}

bool CPmcNetworkAddress::is_valid() {
  if (m_text == nullptr) return false;
  bool isAddress = false;
  return pmc_is_address_text(get_text(), &isAddress) == 0 && isAddress;
}

int CPmcNetworkAddress::normalize() {
  if (m_text == nullptr) return -2;
  CPmcByteString* normalized = nullptr;
  // The helper reads the stored text while it builds the new one, so the old text may be released
  // only afterwards. On failure it stays as it was.
  const int rc = pmc_normalize_address_text(get_text(), &normalized);
  if (rc != 0) return rc;
  replace_text(normalized);
  return 0;
}

// The pointer belongs to the address and lasts until the text is next replaced. Use
// get_text_string to tell a missing text from an empty one.
const char* CPmcNetworkAddress::get_text() { return m_text != nullptr ? m_text->c_str() : ""; }

// Factories ------------------------------------------------------------------------------------------

IPmcNetworkAddress* pmc_create_network_address(int* err) {
  CPmcNetworkAddress* address = pmc_new<CPmcNetworkAddress>();
  if (err != nullptr) *err = address != nullptr ? 0 : -3;
  return address;
}

IPmcNetworkAddress* pmc_create_network_address_from_text(const char* text, uint16_t port, int* err) {
  int dummy = 0;
  // Lets the code below write the error without asking each time whether the caller wanted it.
  if (err == nullptr) err = &dummy;
  if (text == nullptr) {
    *err = -2;
    return nullptr;
  }
  IPmcNetworkAddress* address = pmc_create_network_address(err);
  if (address == nullptr) return nullptr;
  IPmcNetworkAddress::EProtocol protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  *err = pmc_get_address_protocol(text, &protocol);
  if (*err != 0) {
    address->release();
    return nullptr;
  }
  *err = address->set(text, protocol, port);
  return address;
}

// Clearing the holder's pointer makes a second call on the same holder harmless.
void pmc_release_network_address(IPmcNetworkAddress** address) {
  if (address != nullptr && *address != nullptr) {
    (*address)->release();
    *address = nullptr;
  }
}

IPmcNetworkAddressList* pmc_create_network_address_list(int* err) {
  CPmcNetworkAddressList* list = pmc_new<CPmcNetworkAddressList>();
  if (err != nullptr) *err = list != nullptr ? 0 : -3;
  return list;
}
