#pragma once
// The job-data stream that carries a job's records to the rendering
// plug-in: a head {-2, 12, version 0x10000, record count, record bytes},
// the records {kind, length, data padded to four bytes} in the order they
// were added, and the end mark {-1, 0}. All words little-endian.

#include <memory>
#include <vector>

#include <windows.h>

namespace Otui {

// The record kinds of the stream.
inline constexpr DWORD kJobDataJobInfo = 0x1002;
inline constexpr DWORD kJobDataExternal = 0x2001;
inline constexpr DWORD kJobDataFaxCover = 0x2003;

inline constexpr DWORD kJobDataHeadMark = 0xFFFFFFFE;  // -2
inline constexpr DWORD kJobDataEndMark = 0xFFFFFFFF;   // -1
inline constexpr DWORD kJobDataHeadWords = 12;
inline constexpr DWORD kJobDataVersion = 0x10000;
// The head's five words and the end mark's two.
inline constexpr DWORD kJobDataFrameBytes = 28;

class CRenderSendData {
 public:
  CRenderSendData() = default;
  virtual ~CRenderSendData();
  CRenderSendData(const CRenderSendData&) = delete;
  CRenderSendData& operator=(const CRenderSendData&) = delete;

  // Copies `length` bytes as one record; 0 (nothing added) for a length of
  // 0 or no data, else the length.
  virtual DWORD AddRecord(DWORD kind, DWORD length, const BYTE* data);
  // The stream, owned by this object and valid until the next AddRecord or
  // its end; made anew only after a record was added. 0 (outputs left as
  // they were) without records or outputs, else the stream's size.
  virtual DWORD GetData(DWORD* size, const BYTE** data);

  // The records as they were added: kind and unpadded length.
  struct RecordInfo {
    DWORD kind;
    DWORD length;
  };
  std::vector<RecordInfo> Records() const;

 private:
  struct Record {
    DWORD kind = 0;
    DWORD length = 0;
    std::vector<BYTE> data;  // padded to four bytes
  };
  std::vector<Record> m_records;
  DWORD m_recordBytes = 0;  // the padded data lengths, without record heads
  std::vector<BYTE> m_image;
  bool m_dirty = false;
};

}  // namespace Otui
