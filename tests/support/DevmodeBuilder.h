#pragma once
// Full devmodes as the core drivers hand them around: the public part, the
// core's own private part holding the plug-in's offset (a 16-bit number at
// byte 8 under Unidrv, at byte 114 under the PostScript core), then the
// plug-in's private devmode. Private devmodes can be laid out by hand (a
// head of any version) or for a description (the devmode scope's layout
// with every feature's default).

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/CoreKind.h"
#include "pf/description/DeviceDescription.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/devmode/PrivateDevmode.h"

namespace ottest {

// A private devmode of `size` bytes with the head of this layout (Size and
// SizeCopy = size, the signature, `version` in Version and VersionCopy),
// zeros after it.
inline std::vector<BYTE> MakePrivateDevmode(DWORD size, DWORD version = Otpf::kPrivateDevmodeVersion,
                                            DWORD modelId = 0) {
  std::vector<BYTE> block(std::max<DWORD>(size, Otpf::kPrivateDevmodeHeadSize), 0);
  Otpf::OEM_PRIVATE_DEVMODE_HEAD head{};
  head.Size = head.SizeCopy = size;
  head.Signature = head.SignatureCopy = Otpf::kPrivateDevmodeSignature;
  head.Version = head.VersionCopy = version;
  head.ModelId = modelId;
  std::memcpy(block.data(), &head, sizeof head);
  block.resize(size);
  return block;
}

// The devmode scope of the description laid out in a private devmode of
// the current version: the head, then each feature's default. Empty when
// the scope cannot be opened.
inline std::vector<BYTE> MakePrivateDevmodeFor(Otpf::CDeviceDescription_PlugIn* description, HANDLE printer,
                                               DWORD coreKind = Otpf::kCoreKindUnidrv, DWORD modelId = 0) {
  Otpf::CPreservation_Devmode scope(coreKind);
  if (!scope.Open(description, printer, "OEMDM_MUST", nullptr, nullptr, false)) return {};
  const DWORD size = (Otpf::kPrivateDevmodeHeadSize + scope.GetDataSize() + 3) & ~DWORD{3};
  std::vector<BYTE> block = MakePrivateDevmode(size, Otpf::kPrivateDevmodeVersion, modelId);
  if (scope.AttachBuffer(block.data() + Otpf::kPrivateDevmodeHeadSize, size - Otpf::kPrivateDevmodeHeadSize)) {
    std::map<std::string, std::string> none;
    scope.ApplyValueTexts(none);
  }
  return block;
}

// One full devmode: its bytes, and where the plug-in's block begins.
struct BuiltDevmode {
  std::vector<BYTE> bytes;
  size_t privateAt = 0;

  DEVMODEW* Public() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  BYTE* Private() { return bytes.data() + privateAt; }
};

class DevmodeBuilder {
 public:
  explicit DevmodeBuilder(DWORD coreKind = Otpf::kCoreKindUnidrv)
      : m_coreKind(coreKind),
        m_coreExtra(static_cast<WORD>(coreKind == Otpf::kCoreKindPostScript ? 120 : 16)) {
    m_public.dmSize = sizeof(DEVMODEW);
    m_public.dmSpecVersion = 0x0401;
    m_public.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    m_public.dmOrientation = 1;
    m_public.dmPaperSize = 9;  // A4
  }

  // The public part's fields (dmSize and dmDriverExtra are set by Build).
  DEVMODEW& Fields() { return m_public; }
  DevmodeBuilder& PublicSize(WORD size) {
    m_publicSize = size;
    return *this;
  }
  // Size of the core's own private part (at least what holds its offset).
  DevmodeBuilder& CoreExtra(WORD size) {
    m_coreExtra = size;
    return *this;
  }
  DevmodeBuilder& PrivateBlock(std::vector<BYTE> block) {
    m_private = std::move(block);
    return *this;
  }
  // The core's own private part as a core made it (a stand-in core checks
  // its signature and options); sets its size. Build still writes the
  // plug-in's offset into it.
  DevmodeBuilder& CorePart(std::vector<BYTE> part) {
    m_corePart = std::move(part);
    m_coreExtra = static_cast<WORD>(m_corePart.size());
    return *this;
  }

  BuiltDevmode Build() const {
    const WORD publicSize = m_publicSize != 0 ? m_publicSize : static_cast<WORD>(sizeof(DEVMODEW));
    BuiltDevmode built;
    built.privateAt = publicSize + m_coreExtra;
    built.bytes.assign(built.privateAt + m_private.size(), 0);
    DEVMODEW fields = m_public;
    fields.dmSize = publicSize;
    fields.dmDriverExtra = static_cast<WORD>(m_coreExtra + m_private.size());
    std::memcpy(built.bytes.data(), &fields, std::min<size_t>(publicSize, sizeof fields));
    if (!m_corePart.empty())
      std::memcpy(built.bytes.data() + publicSize, m_corePart.data(), std::min<size_t>(m_corePart.size(), m_coreExtra));
    const Otpf::CoreOffsetField field =
        m_coreKind == Otpf::kCoreKindPostScript ? Otpf::kPostScriptOffsetField : Otpf::kUnidrvOffsetField;
    if (field.at + sizeof(WORD) <= m_coreExtra) {
      const WORD offset = m_coreExtra;
      std::memcpy(built.bytes.data() + publicSize + field.at, &offset, sizeof offset);
    }
    if (!m_private.empty()) std::memcpy(built.bytes.data() + built.privateAt, m_private.data(), m_private.size());
    return built;
  }

 private:
  DWORD m_coreKind;
  WORD m_coreExtra;
  WORD m_publicSize = 0;
  DEVMODEW m_public{};
  std::vector<BYTE> m_private;
  std::vector<BYTE> m_corePart;
};

}  // namespace ottest
