#pragma once
// The job-information record: what is known about one print job, in 33
// numbered items. The user-interface plug-in fills it at print time,
// serialises it and sends it in the job data to the rendering plug-in, which
// parses it back into a record of the same layout. The item table, the
// account block and the serialised form are a format the two plug-ins share.

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;
class CJobInfoRecord;

enum JobInfoItemType : DWORD {
  kJobItemShort = 1,  // 16-bit integer
  kJobItemLong = 2,   // 32-bit integer
  kJobItemBlock = 3,  // fixed-size binary block (the account block only)
  kJobItemText = 4,   // zero-terminated narrow text, ANSI or UTF-8 by the record's encoding
};

// Item ids.
enum JobInfoItemId : DWORD {
  kJobItemJobId = 1,
  kJobItemDocument = 2,
  kJobItemUser = 3,
  kJobItemPrinter = 4,
  kJobItemHost = 5,
  kJobItemHostAddress = 6,
  kJobItemPort = 7,
  kJobItemNup = 8,
  kJobItemUnused9 = 9,
  kJobItemDocMonName = 10,
  kJobItemDestination = 11,
  kJobItemOwnerName = 12,
  kJobItemOwnerPassword = 13,
  kJobItemOwnerString = 14,
  kJobItemHostString = 15,
  kJobItemAccount = 16,
  kJobItemJobType = 17,
  kJobItemSecureUserId = 18,
  kJobItemSecurePasscode = 19,
  kJobItemUnused20 = 20,
  kJobItemMailAddress = 21,
  kJobItemFaxText = 22,
  kJobItemFaxAnswer1 = 23,
  kJobItemFaxAnswer2 = 24,
  kJobItemOutputMethod = 25,
  kJobItemEscapeFlags = 26,
  kJobItemEscapeOwner = 27,
  kJobItemEscapeAccountId = 28,
  kJobItemEscapeOwnerPassword = 29,
  kJobItemEscapeBillingId = 30,
  kJobItemEscapeBillingPassword = 31,
  kJobItemEscapeLoginName = 32,
  kJobItemEscapeDocument = 33,
};

struct JobInfoItemRow {
  DWORD id;
  DWORD type;
  DWORD slot;  // bytes
};

constexpr DWORD kJobInfoItemCount = 33;
// Text slots hold four bytes per character plus the terminator, so that the
// UTF-8 form of that many characters fits.
inline constexpr std::array<JobInfoItemRow, kJobInfoItemCount> kJobInfoItems = {{
    {1, kJobItemLong, 4},      {2, kJobItemText, 1045},   {3, kJobItemText, 1025},   {4, kJobItemText, 1025},
    {5, kJobItemText, 61},     {6, kJobItemText, 161},    {7, kJobItemText, 1041},   {8, kJobItemShort, 2},
    {9, kJobItemShort, 2},     {10, kJobItemText, 513},   {11, kJobItemText, 321},   {12, kJobItemText, 257},
    {13, kJobItemText, 257},   {14, kJobItemText, 257},   {15, kJobItemText, 257},   {16, kJobItemBlock, 2092},
    {17, kJobItemText, 257},   {18, kJobItemText, 257},   {19, kJobItemText, 257},   {20, kJobItemText, 257},
    {21, kJobItemText, 513},   {22, kJobItemText, 102848}, {23, kJobItemText, 129},  {24, kJobItemText, 129},
    {25, kJobItemText, 321},   {26, kJobItemShort, 2},    {27, kJobItemText, 257},   {28, kJobItemText, 257},
    {29, kJobItemText, 257},   {30, kJobItemText, 257},   {31, kJobItemText, 257},   {32, kJobItemText, 1041},
    {33, kJobItemText, 1041},
}};

// Offset of an item's slot in the data area: the slots of the rows before it.
constexpr DWORD JobInfoDataOffset(DWORD id) {
  DWORD offset = 0;
  for (const JobInfoItemRow& row : kJobInfoItems) {
    if (row.id == id) return offset;
    offset += row.slot;
  }
  return offset;
}

constexpr DWORD kJobInfoDataSize = JobInfoDataOffset(kJobInfoItemCount + 1);
static_assert(kJobInfoDataSize == 116657);
static_assert(JobInfoDataOffset(2) == 4 && JobInfoDataOffset(16) == 6228 && JobInfoDataOffset(22) == 9861 &&
              JobInfoDataOffset(33) == 115616);
static_assert([] {
  for (DWORD i = 0; i < kJobInfoItemCount; ++i)
    if (kJobInfoItems[i].id != i + 1) return false;
  return true;
}());

// One entry of the record buffer's head, for item ids 0 to 33 (entry 0 all
// zero and never present).
struct JobInfoItemEntry {
  UINT32 id;
  UINT32 type;
  UINT32 slot;
  UINT32 offset;  // in the data area
  BYTE present;
};
static_assert(sizeof(JobInfoItemEntry) == 20 && offsetof(JobInfoItemEntry, present) == 16);

struct JobInfoBufferHead {
  UINT32 totalSize;
  JobInfoItemEntry entries[kJobInfoItemCount + 1];
};
static_assert(sizeof(JobInfoBufferHead) == 684);

// The data area follows the head at an 8-byte boundary.
constexpr DWORD kJobInfoHeadBytes = 688;
constexpr DWORD kJobInfoBufferSize = kJobInfoHeadBytes + kJobInfoDataSize;
static_assert(kJobInfoBufferSize == 117345 && sizeof(JobInfoBufferHead) <= kJobInfoHeadBytes);

// Item 16: the account values, UTF-16 texts zero-padded at fixed offsets.
// The pop-up half has the domain id before the account id.
struct JobAccountBlock {
  UINT32 flags;
  WCHAR jobOwnerName[33];
  WCHAR accountId[33];
  WCHAR domainId[65];
  WCHAR jobOwnerPassword[179];  // scrambled
  WCHAR billingId[33];
  WCHAR billingIdPassword[179];  // scrambled
  WCHAR popupJobOwnerName[33];
  WCHAR popupDomainId[65];
  WCHAR popupAccountId[33];
  WCHAR popupJobOwnerPassword[179];  // scrambled
  WCHAR popupBillingId[33];
  WCHAR popupBillingIdPassword[179];  // scrambled
};
static_assert(sizeof(JobAccountBlock) == 2092);
static_assert(offsetof(JobAccountBlock, jobOwnerName) == 4 && offsetof(JobAccountBlock, accountId) == 70 &&
              offsetof(JobAccountBlock, domainId) == 136 && offsetof(JobAccountBlock, jobOwnerPassword) == 266 &&
              offsetof(JobAccountBlock, billingId) == 624 && offsetof(JobAccountBlock, billingIdPassword) == 690 &&
              offsetof(JobAccountBlock, popupJobOwnerName) == 1048 &&
              offsetof(JobAccountBlock, popupDomainId) == 1114 && offsetof(JobAccountBlock, popupAccountId) == 1244 &&
              offsetof(JobAccountBlock, popupJobOwnerPassword) == 1310 &&
              offsetof(JobAccountBlock, popupBillingId) == 1668 &&
              offsetof(JobAccountBlock, popupBillingIdPassword) == 1734);

// A zeroed copy of an account block that is wiped when it goes: the block
// holds passwords. Load copies item 16 of a record when it is present there;
// an absent or oversized item leaves the copy empty (flags 0, empty texts).
class CAccountBlockCopy {
 public:
  CAccountBlockCopy() { ZeroMemory(&block, sizeof(block)); }
  ~CAccountBlockCopy() { SecureZeroMemory(&block, sizeof(block)); }
  CAccountBlockCopy(const CAccountBlockCopy&) = delete;
  CAccountBlockCopy& operator=(const CAccountBlockCopy&) = delete;
  bool Load(const CJobInfoRecord* record);
  JobAccountBlock block;
};

constexpr UINT32 kAccountOwnerEntered = 0x1;
constexpr UINT32 kAccountPopupOn = 0x2;
constexpr UINT32 kAccountSuppliedAtPrint = 0x80000000;

// The serialised form: a 16-byte head {magic, version, item count, bytes
// after the head}, then per present item {id, type, size} and its bytes
// (a text item carries its length and terminator, the others their slot).
constexpr UINT32 kJobInfoMagic = 0x4F744A49;
constexpr UINT32 kJobInfoVersion = 2;
constexpr DWORD kJobInfoStreamHead = 16;
constexpr DWORD kJobInfoStreamItemHead = 12;

class CJobInfoRecord {
 public:
  static constexpr size_t kAttachmentCount = 4;

  CJobInfoRecord();
  ~CJobInfoRecord();
  CJobInfoRecord(const CJobInfoRecord&) = delete;
  CJobInfoRecord& operator=(const CJobInfoRecord&) = delete;

  // The owner points the record at its device model manager and chooses the
  // text encoding (UTF-8 when the job header is written in UTF-8).
  void SetDeviceModelMgr(IDeviceModelMgr* manager) { m_manager = manager; }
  IDeviceModelMgr* GetDeviceModelMgr() const { return m_manager; }
  void SetUtf8(bool utf8) { m_utf8 = utf8; }
  bool IsUtf8() const { return m_utf8; }
  // False when the buffer could not be allocated: every setter then fails.
  bool IsUsable() const { return m_buffer != nullptr; }

  // Empties the record: the account block (zeros) and the user and host of
  // the process as items 16, 3 and 5.
  void Init();

  // Copies bytes into the item's slot and marks it present. A text must hold
  // its terminator.
  bool SetItemBytes(DWORD id, const void* bytes, DWORD length);
  // A text item from ANSI text (converted to UTF-8 in UTF-8 mode).
  bool SetItemString(DWORD id, const char* text);
  // A text item from wide text, converted by the record's encoding.
  bool SetItemWide(DWORD id, LPCWSTR text);

  // The text of a present text item, else an empty text.
  const char* GetItemString(DWORD id) const;
  // The text widened into the buffer; false when it does not fit or the item
  // is no text.
  bool GetItemWide(DWORD id, LPWSTR buffer, DWORD bufferBytes) const;
  // 0 when absent; the slot for numbers and blocks; length + 1 for texts.
  DWORD GetItemSize(DWORD id) const;
  bool IsItemPresent(DWORD id) const;
  // The item's slot (null for an unknown id); numbers are little-endian.
  const BYTE* GetItemData(DWORD id) const;
  // The account block; false when item 16 is larger than the block.
  bool GetBlockItem(JobAccountBlock& block) const;
  // Whether escape item 27 to 33 is valid (its flag in item 26, and for 27
  // to 31 the account values not supplied at print time); a valid text item
  // is widened into the buffer.
  bool TestBlockFlag(DWORD id, LPWSTR buffer, DWORD bufferBytes) const;

  // Fills the record for the job whose id is item 1. Always true.
  bool Build(HANDLE printer);
  void SetFromSpoolerJob(HANDLE printer, DWORD jobId);
  void SetSecurePrintItems();
  void SetAccountBlock(int modeIndex);
  void ConvertJobOwnerName();

  // The bytes Serialize writes.
  DWORD GetSerializedSize() const;
  // Bytes written; 0 when the capacity is too small.
  DWORD Serialize(BYTE* out, DWORD capacity) const;
  // Takes the items of a serialised record. A stream whose head, item
  // headers or count do not agree with its declared size is refused whole
  // (false, the record unchanged); single items of an unknown id or type,
  // longer than their slot or (texts) without terminator are skipped.
  bool ReadSerialized(const BYTE* stream, size_t size);

  // Blocks the rendering plug-in keeps with the record (records of the job
  // data); freed with it.
  bool SetAttachment(size_t index, const BYTE* bytes, DWORD size);
  const BYTE* GetAttachment(size_t index, DWORD* size) const;

 private:
  struct WipingDelete {
    size_t size;
    void operator()(BYTE* bytes) const;
  };
  using Bytes = std::unique_ptr<BYTE[], WipingDelete>;
  struct Attachment {
    DWORD size = 0;
    Bytes bytes{nullptr, WipingDelete{0}};
  };

  JobInfoBufferHead* Head() const { return reinterpret_cast<JobInfoBufferHead*>(m_buffer.get()); }
  const JobInfoItemEntry* Entry(DWORD id) const;
  BYTE* Slot(DWORD id) const;
  bool SetItemNumber(DWORD id, DWORD type, DWORD value);
  DWORD ReadShort(DWORD id) const;
  // The feature's value as wide text; false when it cannot be read.
  bool ReadWide(const char* feature, WString& value) const;
  bool ReadOption(const char* feature, std::string& value) const;
  void SetItemFromFeature(DWORD id, const char* feature);

  IDeviceModelMgr* m_manager = nullptr;
  Bytes m_buffer{nullptr, WipingDelete{0}};
  DWORD m_bufferSize = 0;
  std::array<Attachment, kAttachmentCount> m_attachments;
  bool m_utf8 = false;
  WString m_jobUser;  // the spooler's user of the job being built
};

}  // namespace Otpf
