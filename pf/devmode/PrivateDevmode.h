#pragma once
// The plug-in's private devmode: a 32-byte head followed by the data area of
// the devmode scope. The core driver keeps it at the end of the devmode and
// stores the plug-in's offset in its own private part. Devmodes come from
// applications and documents, so every lookup checks that the head and the
// block lie inside the devmode's buffer.

#include <cstddef>

#include <windows.h>

namespace Otpf {

inline constexpr DWORD kPrivateDevmodeSignature = 0x4F545046;  // "OTPF"
inline constexpr DWORD kPrivateDevmodeHeadSize = 32;
// Heads written before 6.5.0.0 had no model id: their data begins at 28.
inline constexpr DWORD kOldPrivateDevmodeHeadSize = 28;

inline constexpr DWORD kPrivateDevmodeVersion = 0x69040001;  // "6.9.4.1"
inline constexpr DWORD kPrivateDevmodeVersion60 = 0x60000000;
inline constexpr DWORD kPrivateDevmodeVersion65 = 0x65000000;
// The version of a head that this layout did not write.
inline constexpr DWORD kPrivateDevmodeVersionUnknown = 0x50000000;

struct OEM_PRIVATE_DEVMODE_HEAD {
  DWORD Size;
  DWORD Signature;
  DWORD Version;
  DWORD SizeCopy;
  DWORD SignatureCopy;
  DWORD VersionCopy;
  DWORD ModelId;
  BYTE FreshDefault;
  BYTE LetterLocale;
  // kSecretsScrambled when the slots of "*Security: Encrypt" features hold
  // their values scrambled. Older builds kept them plain and left the byte
  // 0; such a devmode is read once as it is and then rewritten scrambled.
  // Every copy of the data area from offset 24 carries the mark with it.
  BYTE SecretsScrambled;
  BYTE Reserved;
};
static_assert(sizeof(OEM_PRIVATE_DEVMODE_HEAD) == kPrivateDevmodeHeadSize);
static_assert(offsetof(OEM_PRIVATE_DEVMODE_HEAD, SizeCopy) == 12);
static_assert(offsetof(OEM_PRIVATE_DEVMODE_HEAD, ModelId) == 24);
static_assert(offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault) == 28);
static_assert(offsetof(OEM_PRIVATE_DEVMODE_HEAD, LetterLocale) == 29);
inline constexpr DWORD kSecretsScrambledOffset = 30;
inline constexpr BYTE kSecretsScrambled = 1;
static_assert(offsetof(OEM_PRIVATE_DEVMODE_HEAD, SecretsScrambled) == kSecretsScrambledOffset);

struct OEM_PRIVATE_DEVMODE_HEAD_OLD {
  DWORD Size;
  DWORD Signature;
  DWORD Version;
  DWORD SizeCopy;
  DWORD SignatureCopy;
  DWORD VersionCopy;
  BYTE FreshDefault;
  BYTE LetterLocale;
  BYTE Reserved[2];
};
static_assert(sizeof(OEM_PRIVATE_DEVMODE_HEAD_OLD) == kOldPrivateDevmodeHeadSize);
static_assert(offsetof(OEM_PRIVATE_DEVMODE_HEAD_OLD, FreshDefault) == 24);

// "a.b.c.d" -> a in bits 28-31, b in 24-27, c in 16-23, d in 0-15 (each
// number cut to its field); missing numbers count as 0.
DWORD PackVersionString(const char* text);

// VersionCopy when SignatureCopy equals Signature, else 5.0.0.0.
DWORD GetPrivateDevmodeVersion(const OEM_PRIVATE_DEVMODE_HEAD& head);

// Where the private part of the core driver keeps the plug-in's offset, and
// the least dmDriverExtra that holds it.
struct CoreOffsetField {
  DWORD at;
  DWORD minimumExtra;
};
inline constexpr CoreOffsetField kUnidrvOffsetField{8, 11};
inline constexpr CoreOffsetField kPostScriptOffsetField{114, 117};

// The private devmode inside a full devmode of `bufferSize` bytes, for the
// core kind (0 Unidrv, 1 PostScript core); null for another kind or when the
// devmode does not carry one. Accepted only when dmSize + dmDriverExtra lie
// inside the buffer, the head and the whole block (its Size, at least 32)
// lie inside dmDriverExtra, and the signature is the plug-in's.
// The block may lie at any byte: read its head with ReadPrivateDevmodeHead.
BYTE* FindOemPrivateDevmode(DEVMODEW* devmode, size_t bufferSize, DWORD coreKind);

// A copy of the head at `block` (which holds at least 32 bytes).
OEM_PRIVATE_DEVMODE_HEAD ReadPrivateDevmodeHead(const BYTE* block);

}  // namespace Otpf
