/*
 * Creates random UUIDs, writes them as text and reads them back, for wide and narrow strings
 * alike. The W and A functions forward to templates over the character type, so both widths follow
 * the same rules. Text is 36 characters without braces, lowercase on output and either case on
 * input. A string from UuidToStringW or UuidToStringA is heap memory that the caller gives back
 * through the matching RpcStringFree call.
 */
#include <rpc.h>

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTextLength = 36;
// Positions in the finished text, not byte indexes: the first dash follows four bytes, which are
// eight digits.
constexpr size_t kDashes[] = {8, 13, 18, 23};
constexpr char kHexDigits[] = "0123456789abcdef";

bool FillRandom(void* buffer, size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from where it stopped.
    const ssize_t got = ::getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// The UUID's 16 bytes in text order: Data1 to Data3 are numbers, written
// most significant byte first.
void TextOrderBytes(const UUID& uuid, BYTE (&bytes)[16]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(uuid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<BYTE>(uuid.Data2 >> 8);
  bytes[5] = static_cast<BYTE>(uuid.Data2);
  bytes[6] = static_cast<BYTE>(uuid.Data3 >> 8);
  bytes[7] = static_cast<BYTE>(uuid.Data3);
  std::memcpy(bytes + 8, uuid.Data4, 8);
}

template <class Char>
void FormatUuid(const UUID& uuid, Char* text) {
  // The text buffer must hold kTextLength + 1 characters: 32 digits, 4 dashes and the terminator.
  BYTE bytes[16];
  TextOrderBytes(uuid, bytes);
  size_t pos = 0;
  for (size_t i = 0; i < 16; ++i) {
    for (size_t dash : kDashes)
      if (pos == dash) text[pos++] = static_cast<Char>('-');
    text[pos++] = static_cast<Char>(kHexDigits[bytes[i] >> 4]);
    text[pos++] = static_cast<Char>(kHexDigits[bytes[i] & 0xF]);
  }
  text[pos] = Char{};
}

int HexValue(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

template <class Char>
RPC_STATUS ParseUuid(const Char* text, UUID* uuid) {
  // The UUID is written only once the whole text has been accepted, so a malformed string leaves
  // it unchanged. Null text is valid and gives the nil UUID.
  if (!uuid) return RPC_S_INVALID_ARG;
  if (!text) {
    *uuid = GUID_NULL;
    return RPC_S_OK;
  }
  BYTE bytes[16];
  size_t pos = 0;
  for (size_t i = 0; i < 16; ++i) {
    for (size_t dash : kDashes) {
      if (pos == dash) {
        if (text[pos] != static_cast<Char>('-')) return RPC_S_INVALID_STRING_UUID;
        ++pos;
      }
    }
    const int high = HexValue(static_cast<unsigned>(text[pos]));
    // The second digit is read only if the first is valid; a string that ends early therefore
    // stops at its terminator and is not read beyond it.
    const int low = high < 0 ? -1 : HexValue(static_cast<unsigned>(text[pos + 1]));
    if (low < 0) return RPC_S_INVALID_STRING_UUID;
    bytes[i] = static_cast<BYTE>(high << 4 | low);
    pos += 2;
  }
  if (text[pos] != Char{}) return RPC_S_INVALID_STRING_UUID;
  // The casts come before the shifts because a BYTE promotes to int, where a value of 0x80 or more
  // shifted by 24 would reach the sign bit.
  uuid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  uuid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  uuid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(uuid->Data4, bytes + 8, 8);
  return RPC_S_OK;
}

template <class Char>
RPC_STATUS UuidToText(const UUID* uuid, Char** text) {
  if (!text) return RPC_S_INVALID_ARG;
  *text = nullptr;
  if (!uuid) return RPC_S_INVALID_ARG;
  auto* buffer = static_cast<Char*>(std::malloc((kTextLength + 1) * sizeof(Char)));
  if (!buffer) return RPC_S_OUT_OF_MEMORY;
  FormatUuid(*uuid, buffer);
  *text = buffer;
  return RPC_S_OK;
}

template <class Char>
RPC_STATUS FreeText(Char** text) {
  if (!text) return RPC_S_INVALID_ARG;
  // Pairs with the malloc in UuidToText; freeing an already null string is harmless.
  std::free(*text);
  *text = nullptr;
  return RPC_S_OK;
}

}  // namespace

RPC_STATUS UuidCreate(UUID* Uuid) {
  if (!Uuid) return RPC_S_INVALID_ARG;
  if (!FillRandom(Uuid, sizeof *Uuid)) return RPC_S_UUID_NO_ADDRESS;
  // Version 4 (random) in the high nibble of Data3; the RFC 4122 variant in
  // the top bits of Data4[0].
  Uuid->Data3 = static_cast<WORD>((Uuid->Data3 & 0x0FFF) | 0x4000);
  // Keeps the low six bits and forces the top two to 10, so 0xFF becomes 0xBF and 0x01 becomes
  // 0x81.
  Uuid->Data4[0] = static_cast<BYTE>((Uuid->Data4[0] & 0x3F) | 0x80);
  return RPC_S_OK;
}

RPC_STATUS UuidCreateNil(UUID* NilUuid) {
  if (!NilUuid) return RPC_S_INVALID_ARG;
  *NilUuid = GUID_NULL;
  return RPC_S_OK;
}

int UuidIsNil(UUID* Uuid, RPC_STATUS* Status) {
  // Status is optional, and a null Uuid counts as nil.
  if (Status) *Status = RPC_S_OK;
  return !Uuid || IsEqualGUID(*Uuid, GUID_NULL) ? TRUE : FALSE;
}

RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid) { return UuidToText(Uuid, StringUuid); }

RPC_STATUS UuidToStringA(const UUID* Uuid, RPC_CSTR* StringUuid) { return UuidToText(Uuid, StringUuid); }

RPC_STATUS RpcStringFreeW(RPC_WSTR* String) { return FreeText(String); }

RPC_STATUS RpcStringFreeA(RPC_CSTR* String) { return FreeText(String); }

RPC_STATUS UuidFromStringW(RPC_WSTR StringUuid, UUID* Uuid) { return ParseUuid(StringUuid, Uuid); }

RPC_STATUS UuidFromStringA(RPC_CSTR StringUuid, UUID* Uuid) { return ParseUuid(StringUuid, Uuid); }
