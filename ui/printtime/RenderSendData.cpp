/*
 * Gathers records one by one and lays them out as a single little-endian byte stream on demand.
 * AddRecord keeps a zero-padded copy of each record it accepts and marks the stream stale; GetData
 * rebuilds it only then, and otherwise hands out the same buffer. The stored copies and the built
 * stream are wiped before their memory is released.
 */
#include "ui/printtime/RenderSendData.h"

#include <cstring>

namespace Otui {
namespace {

void PutStreamWord(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Rounds up to a multiple of four: 5 gives 8 and 8 stays 8. Lengths above 0xFFFFFFFC wrap to 0,
// which AddRecord detects as padded < length.
DWORD PaddedLength(DWORD length) { return (length + 3u) & ~3u; }

}  // namespace

CRenderSendData::~CRenderSendData() {
  // The records carry the job's account block.
  for (Record& record : m_records)
    if (!record.data.empty()) SecureZeroMemory(record.data.data(), record.data.size());
  if (!m_image.empty()) SecureZeroMemory(m_image.data(), m_image.size());
}

DWORD CRenderSendData::AddRecord(DWORD kind, DWORD length, const BYTE* data) {
  if (length < 1 || data == nullptr) return 0;
  // The stream's words are 32-bit: a record that would overflow them is
  // no record.
  const DWORD padded = PaddedLength(length);
  if (padded < length || m_recordBytes + padded + 8u * (m_records.size() + 2) + kJobDataFrameBytes < m_recordBytes)
    return 0;
  Record record;
  record.kind = kind;
  record.length = length;
  record.data.assign(padded, 0);
  std::memcpy(record.data.data(), data, length);
  m_records.push_back(std::move(record));
  m_recordBytes += padded;
  m_dirty = true;
  return length;
}

DWORD CRenderSendData::GetData(DWORD* size, const BYTE** data) {
  if (size == nullptr || data == nullptr) return 0;
  if (m_records.empty() && m_recordBytes == 0) return 0;
  if (m_dirty) {
    // Assigning the new stream below frees this buffer without clearing it, so it is wiped first.
    if (!m_image.empty()) SecureZeroMemory(m_image.data(), m_image.size());
    std::vector<BYTE> image;
    const DWORD recordBytes = static_cast<DWORD>(8 * m_records.size()) + m_recordBytes;
    // With the exact size reserved, the insertions never reallocate and so leave no unwiped
    // partial copy on the heap.
    image.reserve(recordBytes + kJobDataFrameBytes);
    PutStreamWord(image, kJobDataHeadMark);
    PutStreamWord(image, kJobDataHeadWords);
    PutStreamWord(image, kJobDataVersion);
    PutStreamWord(image, static_cast<DWORD>(m_records.size()));
    PutStreamWord(image, recordBytes);
    for (const Record& record : m_records) {
      PutStreamWord(image, record.kind);
      PutStreamWord(image, record.length);
      image.insert(image.end(), record.data.begin(), record.data.end());
    }
    PutStreamWord(image, kJobDataEndMark);
    PutStreamWord(image, 0);
    m_image = std::move(image);
    m_dirty = false;
  }
  *size = static_cast<DWORD>(m_image.size());
  *data = m_image.data();
  return *size;
}

std::vector<CRenderSendData::RecordInfo> CRenderSendData::Records() const {
  std::vector<RecordInfo> out;
  for (const Record& record : m_records) out.push_back({record.kind, record.length});
  return out;
}

}  // namespace Otui
