// The job data the user-interface plug-in sends for a job: its block walked
// record by record inside the block's own length.

#include "render/plugin/DocumentInfo.h"

#include <cstring>
#include <new>

#include "pf/common/LittleEndian.h"
#include "pf/constraint/SettingQueries.h"
#include "render/engine/Escapes.h"
#include "render/plugin/EngineEntry.h"

namespace Otrender {
namespace {

constexpr size_t kSettingsAttachment = 1;
constexpr DWORD kHeaderFooterSize = 768;
constexpr DWORD kStatusSize = 12;

using Otpf::ReadLe32;

// A copy of the block that is wiped before its memory goes: it holds
// passcodes and account texts.
struct WipedCopy {
  std::vector<BYTE> bytes;
  ~WipedCopy() {
    if (!bytes.empty()) SecureZeroMemory(bytes.data(), bytes.size());
  }
};

// The kept buffers of the record: the job record's attachment by kind.
int AttachmentOf(DWORD kind) {
  switch (kind) {
    case JobData::kFirstBuffer: return 0;
    case JobData::kThirdBuffer: return 2;
    case JobData::kFourthBuffer: return 3;
    default: return -1;
  }
}

}  // namespace

DocumentInfoBase::~DocumentInfoBase() {
  if (!m_pendingData.empty()) SecureZeroMemory(m_pendingData.data(), m_pendingData.size());
  if (!m_settingsCopy.empty()) SecureZeroMemory(m_settingsCopy.data(), m_settingsCopy.size());
}

bool DocumentInfoBase::ApplySetting(Otpf::IDeviceModelMgr* manager, DWORD length, const BYTE* pairs) {
  if (manager != nullptr && length != 0) Otpf::SetValuesFromPairList(manager, length, pairs);
  m_settingsCopy.assign(pairs, pairs + length);
  m_jobRecord.SetAttachment(kSettingsAttachment, pairs, length);
  return true;
}

bool DocumentInfoBase::SendHeaderFooter(SURFOBJ*, DWORD, const BYTE*) { return true; }

bool DocumentInfoUni::SendHeaderFooter(SURFOBJ* surface, DWORD length, const BYTE* block) {
  return EscDispatch(surface, RZLESC_SETHEADERFOOTER, length, const_cast<BYTE*>(block), 0, nullptr) == 1;
}

bool DocumentInfoBase::ApplyRecord(Otpf::IDeviceModelMgr* manager, DWORD kind, DWORD length, const BYTE* data,
                                   SURFOBJ* surface) {
  switch (kind) {
    case JobData::kJobRecord:
      if (!m_jobRecord.ReadSerialized(data, length)) return false;
      m_flags[1] = 1;
      return true;
    case JobData::kSettings:
      if (length == 0) return true;
      return ApplySetting(manager, length, data);
    case JobData::kFirstBuffer:
    case JobData::kThirdBuffer:
    case JobData::kFourthBuffer:
      // A length of 0 keeps what the job had.
      if (length == 0) return true;
      return m_jobRecord.SetAttachment(static_cast<size_t>(AttachmentOf(kind)), data, length);
    case JobData::kHeaderFooter:
      return length >= kHeaderFooterSize && SendHeaderFooter(surface, kHeaderFooterSize, data);
    case JobData::kValues:
      if (length < 8) return false;
      m_jobValues[0] = ReadLe32(data);
      m_jobValues[1] = ReadLe32(data + 4);
      return true;
    case JobData::kStatus:
      if (length < kStatusSize) return false;
      try {
        m_pendingData.assign(data, data + kStatusSize);
      } catch (const std::bad_alloc&) {
        return false;
      }
      m_pendingCode = RZLESC_SETPESC_STATUS;
      m_pendingPresent = true;
      return true;
    case JobData::kJobOwner:
      return length >= kJobOwnerInfoSize &&
             EscDispatch(surface, RZLESC_SET_JOBOWNERINFO, kJobOwnerInfoSize, const_cast<BYTE*>(data), 0, nullptr) !=
                 kEscFailed;
    default:
      return true;
  }
}

int DocumentInfoBase::ParseJobData(Otpf::IDeviceModelMgr* manager, DWORD length, const BYTE* block,
                                   SURFOBJ* surface) {
  if (block == nullptr || length < JobData::kBlockMinimum) return -1;
  WipedCopy copy;
  try {
    copy.bytes.assign(block, block + length);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const BYTE* bytes = copy.bytes.data();
  const DWORD headerLength = ReadLe32(bytes + 4);
  if (ReadLe32(bytes) != JobData::kSignature || headerLength < JobData::kHeaderMinimum ||
      ReadLe32(bytes + 8) < JobData::kVersionMinimum || static_cast<LONG>(ReadLe32(bytes + 12)) < 0)
    return -1;
  bool failed = false;
  // Each step moves at least eight bytes forward, so the walk ends; a
  // record head or data past the block's end fails the block.
  uint64_t at = 8 + uint64_t{headerLength};
  for (;;) {
    if (at > length || length - at < 8) {
      failed = true;
      break;
    }
    const DWORD kind = ReadLe32(bytes + at);
    if (kind == JobData::kEnd) break;
    const DWORD dataLength = ReadLe32(bytes + at + 4);
    const uint64_t padded = (uint64_t{dataLength} + 3) & ~uint64_t{3};
    if (dataLength > length - at - 8) {
      failed = true;
      break;
    }
    // No exception leaves the escape: a record without memory fails.
    try {
      if (!ApplyRecord(manager, kind, dataLength, bytes + at + 8, surface)) failed = true;
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    at += 8 + padded;
  }
  return failed ? -1 : static_cast<int>(length);
}

}  // namespace Otrender
