/*
 * Locates the plug-in's block inside a devmode and decodes version numbers. The lookup trusts no
 * stored size or offset until it has been compared with the bytes around it, going from the buffer
 * to the driver extra, then to the head and last to the whole block. Heads are copied out because
 * a block may be unaligned.
 */
#include "pf/devmode/PrivateDevmode.h"

#include <cstring>

#include "pf/common/CoreKind.h"

namespace Otpf {

DWORD PackVersionString(const char* text) {
  DWORD parts[4] = {};
  if (text != nullptr) {
    int part = 0;
    for (const char* p = text; *p != '\0' && part < 4; ++p) {
      if (*p == '.') {
        ++part;
      } else if (*p >= '0' && *p <= '9') {
        // Characters other than digits and dots are skipped, so "6a.5" reads as "6.5".
        parts[part] = parts[part] * 10 + static_cast<DWORD>(*p - '0');
      }
    }
  }
  // For "6.17.300.70000" the masks leave 6, 1, 0x2C and 0x1170, giving 0x612C1170.
  return (parts[0] & 0xF) << 28 | (parts[1] & 0xF) << 24 | (parts[2] & 0xFF) << 16 | (parts[3] & 0xFFFF);
}

DWORD GetPrivateDevmodeVersion(const OEM_PRIVATE_DEVMODE_HEAD& head) {
  return head.SignatureCopy == head.Signature ? head.VersionCopy : kPrivateDevmodeVersionUnknown;
}

OEM_PRIVATE_DEVMODE_HEAD ReadPrivateDevmodeHead(const BYTE* block) {
  OEM_PRIVATE_DEVMODE_HEAD head{};
  std::memcpy(&head, block, sizeof head);
  return head;
}

BYTE* FindOemPrivateDevmode(DEVMODEW* devmode, size_t bufferSize, DWORD coreKind) {
  // Both size fields lie before dmFields, so this length is enough to read them.
  if (devmode == nullptr || bufferSize < offsetof(DEVMODEW, dmFields)) return nullptr;
  WORD publicSize = 0;
  WORD extra = 0;
  BYTE* base = reinterpret_cast<BYTE*>(devmode);
  std::memcpy(&publicSize, base + offsetof(DEVMODEW, dmSize), sizeof publicSize);
  std::memcpy(&extra, base + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  const CoreOffsetField* field = coreKind == kCoreKindUnidrv       ? &kUnidrvOffsetField
                                 : coreKind == kCoreKindPostScript ? &kPostScriptOffsetField
                                                                   : nullptr;
  if (field == nullptr) return nullptr;
  if (static_cast<size_t>(publicSize) + extra > bufferSize) return nullptr;
  size_t offset = 0;
  // With a shorter driver extra the offset stays 0 and the block is looked for right after the
  // public part.
  if (extra >= field->minimumExtra) {
    WORD stored = 0;
    std::memcpy(&stored, base + publicSize + field->at, sizeof stored);
    offset = stored;
  }
  if (offset + kPrivateDevmodeHeadSize > extra) return nullptr;
  BYTE* block = base + publicSize + offset;
  const OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(block);
  if (head.Signature != kPrivateDevmodeSignature) return nullptr;
  // With 148 extra bytes and offset 100, a Size of 48 just fits and 49 is refused.
  if (head.Size < kPrivateDevmodeHeadSize || offset + head.Size > extra) return nullptr;
  return block;
}

}  // namespace Otpf
