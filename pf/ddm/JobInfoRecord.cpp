/*
 * Holds everything known about one print job in a single buffer: a head with a table of entries,
 * then one fixed slot per item. Init lays out the table, and the setters find type, size and place
 * of a slot there, ending in SetItemBytes. Build fills the items from the printer, the spooler's
 * job, the current user and the device model's options; the job number has to be stored before it
 * runs. Serialize packs the present items into a stream and ReadSerialized takes them back.
 * Attachments are kept beside the buffer and are not part of the stream.
 */
#include "pf/ddm/JobInfoRecord.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <winspool.h>
#include "pf/common/JobInfo.h"
#include "pf/common/LittleEndian.h"
#include "pf/common/LocalAddress.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/common/UserName.h"
#include "pf/ddm/JobOwnerModule.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr char kUnknownHost[] = "UnknownHost";
constexpr char kNormalPrint[] = "NormalPrint";
constexpr DWORD kUserNameChars = 257;
constexpr DWORD kComputerNameChars = 16;
constexpr size_t kAddressBytes = 41;
// ANSI document names: stored whole below 262 bytes, else cut to 260.
constexpr size_t kAnsiDocumentLimit = 262;
constexpr int kAnsiDocumentCut = 260;
constexpr size_t kUtf8DocumentChars = 261;

// The passwords and passcodes a record holds are not left in freed memory.
void Wipe(void* bytes, size_t size) { SecureZeroMemory(bytes, size); }


// A byte copy, because items of any length put the next number at an unaligned place. The host
// order matches what ReadLe32 reads, as Windows is little-endian.
void WriteU32(BYTE* p, UINT32 value) { std::memcpy(p, &value, sizeof(value)); }

// Copies at most N - 1 characters and zero-pads the field.
template <size_t N>
void CopyField(WCHAR (&field)[N], const WString& value) {
  // A field of 33 characters takes at most 32, so a terminator remains; longer values are cut
  // without notice.
  const size_t count = std::min(value.size(), N - 1);
  std::fill(std::begin(field), std::end(field), u'\0');
  std::copy_n(value.data(), count, field);
}

// The account block's texts end inside their fields, whoever wrote them.
void TerminateFields(JobAccountBlock& block) {
  block.jobOwnerName[32] = 0;
  block.accountId[32] = 0;
  block.domainId[64] = 0;
  block.jobOwnerPassword[178] = 0;
  block.billingId[32] = 0;
  block.billingIdPassword[178] = 0;
  block.popupJobOwnerName[32] = 0;
  block.popupDomainId[64] = 0;
  block.popupAccountId[32] = 0;
  block.popupJobOwnerPassword[178] = 0;
  block.popupBillingId[32] = 0;
  block.popupBillingIdPassword[178] = 0;
}

WORD NupCount(const std::string& option) {
  static constexpr struct {
    const char* option;
    WORD count;
  } kCounts[] = {{"None", 1}, {"2Up", 2}, {"4Up", 4}, {"6Up", 6}, {"8Up", 8}, {"9Up", 9}, {"16Up", 16}, {"32Up", 32}};
  for (const auto& entry : kCounts)
    if (option == entry.option) return entry.count;
  // An unknown option counts as one page per sheet, and so does the empty text that Build passes
  // when the option cannot be read.
  return 1;
}

bool IsSystemAccount(const WString& user) {
  static constexpr char kSystem[] = "SYSTEM";
  // The length is compared first, so the loop stays inside both texts. Only ASCII letters are
  // folded: "System" matches, "SYSTEM1" does not.
  if (user.size() != sizeof(kSystem) - 1) return false;
  for (size_t i = 0; i < user.size(); ++i) {
    WCHAR c = user[i];
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
    if (c != static_cast<WCHAR>(kSystem[i])) return false;
  }
  return true;
}

}  // namespace

// The deleter carries the size because a plain pointer does not tell how many bytes to clear.
void CJobInfoRecord::WipingDelete::operator()(BYTE* bytes) const {
  if (!bytes) return;
  Wipe(bytes, size);
  delete[] bytes;
}

CJobInfoRecord::CJobInfoRecord() {
  BYTE* bytes = new (std::nothrow) BYTE[kJobInfoBufferSize];
  // Without memory the record stays empty: Entry then answers null for each id, so setters return
  // false and reads give empty values.
  if (!bytes) return;
  m_buffer = Bytes(bytes, WipingDelete{kJobInfoBufferSize});
  m_bufferSize = kJobInfoBufferSize;
  Init();
}

CJobInfoRecord::~CJobInfoRecord() = default;

void CJobInfoRecord::Init() {
  if (!m_buffer) return;
  std::memset(m_buffer.get(), 0, m_bufferSize);
  JobInfoBufferHead* head = Head();
  head->totalSize = m_bufferSize;
  // The table must be complete before the first item is set, since the setters take type, slot
  // size and offset from it.
  for (const JobInfoItemRow& row : kJobInfoItems) {
    JobInfoItemEntry& entry = head->entries[row.id];
    entry.id = row.id;
    entry.type = row.type;
    entry.slot = row.slot;
    entry.offset = JobInfoDataOffset(row.id);
    entry.present = 0;
  }
  CAccountBlockCopy empty;
  // The account item is present from the start, so it is part of the stream even when no option
  // was read.
  SetItemBytes(kJobItemAccount, &empty.block, sizeof(empty.block));
  SetItemString(kJobItemUser, kUnknownUser);
  SetItemString(kJobItemHost, kUnknownHost);
  WCHAR user[kUserNameChars] = {};
  DWORD userSize = kUserNameChars;
  if (GetUserNameW(user, &userSize)) SetItemWide(kJobItemUser, user);
  WCHAR host[kComputerNameChars] = {};
  DWORD hostSize = kComputerNameChars;
  if (GetComputerNameW(host, &hostSize)) SetItemWide(kJobItemHost, host);
}

const JobInfoItemEntry* CJobInfoRecord::Entry(DWORD id) const {
  // Ids start at 1. This check guards the table against ids that come from a stream as well as
  // from callers.
  if (!m_buffer || id == 0 || id > kJobInfoItemCount) return nullptr;
  return &Head()->entries[id];
}

BYTE* CJobInfoRecord::Slot(DWORD id) const {
  const JobInfoItemEntry* entry = Entry(id);
  // Offsets count from the end of the head, not from the start of the buffer.
  return entry ? m_buffer.get() + kJobInfoHeadBytes + entry->offset : nullptr;
}

// The one place where slot contents and the present flag are set together. All checks come before
// the first write, so a refused value leaves the item as it was.
bool CJobInfoRecord::SetItemBytes(DWORD id, const void* bytes, DWORD length) {
  const JobInfoItemEntry* entry = Entry(id);
  if (!entry || !bytes || length > entry->slot) return false;
  // A text without its terminator would run into the next slot when read.
  if (entry->type == kJobItemText && std::memchr(bytes, 0, length) == nullptr) return false;
  BYTE* slot = Slot(id);
  // A move rather than a plain copy also allows a source that lies inside the buffer.
  std::memmove(slot, bytes, length);
  // Clears the rest of the slot, so nothing of a longer earlier value survives: 5 bytes in a slot
  // of 16 clear the last 11.
  std::memset(slot + length, 0, entry->slot - length);
  Head()->entries[id].present = 1;
  return true;
}

// Takes ANSI text and stores it in the record's own encoding, with the terminator counted in the
// length.
bool CJobInfoRecord::SetItemString(DWORD id, const char* text) {
  const JobInfoItemEntry* entry = Entry(id);
  if (!entry || entry->type != kJobItemText || !text) return false;
  if (!m_utf8) return SetItemBytes(id, text, static_cast<DWORD>(std::strlen(text) + 1));
  const std::string utf8 = AnsiToUtf8(text);
  // An empty result from a text that is not empty means the conversion failed; storing it would
  // wipe the item's old value.
  if (utf8.empty() && text[0] != '\0') return false;
  return SetItemBytes(id, utf8.c_str(), static_cast<DWORD>(utf8.size() + 1));
}

// Converts to the record's encoding. A text that does not fit is refused whole, not cut, so
// callers who want a shortened text cut it first.
bool CJobInfoRecord::SetItemWide(DWORD id, LPCWSTR text) {
  const JobInfoItemEntry* entry = Entry(id);
  if (!entry || entry->type != kJobItemText || !text) return false;
  const UINT codePage = m_utf8 ? CP_UTF8 : CP_ACP;
  // With length -1 the size includes the terminator that SetItemBytes demands of a text.
  const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0 || static_cast<DWORD>(size) > entry->slot) return false;
  std::vector<char> bytes(static_cast<size_t>(size));
  if (WideCharToMultiByte(codePage, 0, text, -1, bytes.data(), size, nullptr, nullptr) != size) return false;
  return SetItemBytes(id, bytes.data(), static_cast<DWORD>(size));
}

// Gives an empty text instead of null for an absent or non-text item. The pointer leads into the
// record, so it shows later changes of the item.
const char* CJobInfoRecord::GetItemString(DWORD id) const {
  const JobInfoItemEntry* entry = Entry(id);
  if (!entry || entry->type != kJobItemText || !entry->present) return "";
  return reinterpret_cast<const char*>(Slot(id));
}

// The buffer size is in bytes, not characters. An absent text item still succeeds and yields an
// empty string.
bool CJobInfoRecord::GetItemWide(DWORD id, LPWSTR buffer, DWORD bufferBytes) const {
  const JobInfoItemEntry* entry = Entry(id);
  if (!entry || entry->type != kJobItemText || !buffer) return false;
  const char* text = GetItemString(id);
  const int length = static_cast<int>(std::strlen(text));
  if (!m_utf8) {
    // Asks for one wide character per ANSI byte plus the terminator, which is enough for any code
    // page: a text of 5 bytes needs 12.
    if (bufferBytes < 2u * static_cast<DWORD>(length + 1)) return false;
    return MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, static_cast<int>(bufferBytes / 2)) > 0;
  }
  // UTF-8 often needs fewer units than bytes, so the exact number is asked for: one accented
  // letter of 2 bytes needs 2 units with its terminator.
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (needed <= 0 || bufferBytes / 2 < static_cast<DWORD>(needed)) return false;
  return MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, needed) == needed;
}

DWORD CJobInfoRecord::GetItemSize(DWORD id) const {
  const JobInfoItemEntry* entry = Entry(id);
  if (!entry || !entry->present) return 0;
  // Numbers and blocks count with their whole slot, texts with their length and terminator: "abc"
  // counts 4.
  if (entry->type != kJobItemText) return entry->slot;
  return static_cast<DWORD>(strnlen(reinterpret_cast<const char*>(Slot(id)), entry->slot) + 1);
}

bool CJobInfoRecord::IsItemPresent(DWORD id) const {
  const JobInfoItemEntry* entry = Entry(id);
  return entry && entry->present;
}

const BYTE* CJobInfoRecord::GetItemData(DWORD id) const { return Slot(id); }

bool CJobInfoRecord::GetBlockItem(JobAccountBlock& block) const {
  const BYTE* slot = Slot(kJobItemAccount);
  // An absent item has size 0 and passes this check, so success here does not prove that the
  // account was stored.
  if (!slot || GetItemSize(kJobItemAccount) > sizeof(JobAccountBlock)) return false;
  std::memcpy(&block, slot, sizeof(block));
  return true;
}

bool CAccountBlockCopy::Load(const CJobInfoRecord* record) {
  // Presence is tested separately because GetBlockItem does not tell it. On failure the copy is
  // cleared, so no earlier account data stays in it.
  if (!record || !record->IsItemPresent(kJobItemAccount) || !record->GetBlockItem(block)) {
    SecureZeroMemory(&block, sizeof(block));
    return false;
  }
  return true;
}

bool CJobInfoRecord::SetItemNumber(DWORD id, DWORD type, DWORD value) {
  const JobInfoItemEntry* entry = Entry(id);
  // The caller's type must be the item's own, or a number would be written with the wrong width.
  if (!entry || entry->type != type) return false;
  if (type == kJobItemShort) {
    // Keeps the low 16 bits.
    const WORD word = static_cast<WORD>(value);
    return SetItemBytes(id, &word, sizeof(word));
  }
  return SetItemBytes(id, &value, sizeof(value));
}

DWORD CJobInfoRecord::ReadShort(DWORD id) const {
  const JobInfoItemEntry* entry = Entry(id);
  // An item that was not set reads as 0, because Init cleared its slot.
  if (!entry || entry->type != kJobItemShort) return 0;
  WORD value = 0;
  std::memcpy(&value, Slot(id), sizeof(value));
  return value;
}

// Answers whether the job's escape data supplied the item, and copies its text if a buffer is
// given. The result speaks of the flag alone: it stays true when the text does not fit the buffer.
bool CJobInfoRecord::TestBlockFlag(DWORD id, LPWSTR buffer, DWORD bufferBytes) const {
  CAccountBlockCopy copy;
  GetBlockItem(copy.block);
  const bool suppliedAtPrint = (copy.block.flags & kAccountSuppliedAtPrint) != 0;
  const DWORD flags = ReadShort(kJobItemEscapeFlags);
  if (flags == 0) return false;
  bool valid = false;
  // The bit number is the item's distance from the owner item, so the owner is bit 0 and the next
  // id bit 1. Items in this range do not count when the account was supplied at print time; the
  // login name and document below ignore that condition.
  if (id >= kJobItemEscapeOwner && id <= kJobItemEscapeBillingPassword)
    valid = !suppliedAtPrint && (flags & (1u << (id - kJobItemEscapeOwner))) != 0;
  else if (id == kJobItemEscapeLoginName || id == kJobItemEscapeDocument)
    valid = (flags & (1u << (id - kJobItemEscapeOwner))) != 0;
  if (valid && buffer) {
    const JobInfoItemEntry* entry = Entry(id);
    if (entry && entry->type == kJobItemText) GetItemWide(id, buffer, bufferBytes);
  }
  return valid;
}

bool CJobInfoRecord::ReadWide(const char* feature, WString& value) const {
  return m_manager && SUCCEEDED(Otpf::GetOptionWide(*m_manager, feature, value));
}

bool CJobInfoRecord::ReadOption(const char* feature, std::string& value) const {
  return m_manager && SUCCEEDED(m_manager->GetOptionString(feature, value));
}

void CJobInfoRecord::SetItemFromFeature(DWORD id, const char* feature) {
  WString value;
  // When the option cannot be read the item keeps its value, such as a default from Init.
  if (ReadWide(feature, value)) SetItemWide(id, value.c_str());
}

// Fills the record step by step, where later steps may replace what earlier ones stored. A source
// that cannot be read is skipped and does not fail the whole build.
bool CJobInfoRecord::Build(HANDLE printer) {
  const JobInfoItemEntry* jobEntry = Entry(kJobItemJobId);
  const bool jobIdIsLong = jobEntry && jobEntry->type == kJobItemLong;
  // The number is read from its own slot, which is 0 if nobody set it.
  const DWORD jobId = jobIdIsLong ? ReadLe32(Slot(kJobItemJobId)) : 0;

  CPrinterInfo printerInfo(printer, 5);
  if (printerInfo.Load()) {
    const auto* info = printerInfo.As<PRINTER_INFO_5W>();
    if (info->pPortName) SetItemWide(kJobItemPort, info->pPortName);
    if (info->pPrinterName) SetItemWide(kJobItemPrinter, info->pPrinterName);
  }

  // Keeps the user of an earlier build from standing in for this job's user.
  m_jobUser.clear();
  SetFromSpoolerJob(printer, jobId);
  // Stored again so that the item counts as present even when the number was not set.
  if (jobIdIsLong) SetItemNumber(kJobItemJobId, kJobItemLong, jobId);

  // A process that runs as the system account prints for the job's user;
  // the Winlogon default user only stands in when the job names nobody.
  WString user;
  if (!GetCurrentUserName(user) || IsBlankText(user) || IsSystemAccount(user)) {
    if (!IsBlankText(m_jobUser))
      user = m_jobUser;
    else if (!GetWinlogonDefaultUserName(user) || IsBlankText(user))
      user = Utf8ToWide(kUnknownUser);
  }
  // Replaces the job's user that SetFromSpoolerJob stored, unless that same user was chosen above.
  SetItemWide(kJobItemUser, user.c_str());

  WCHAR host[kComputerNameChars] = {};
  DWORD hostSize = kComputerNameChars;
  // Runs after the spooler's job was read, so this computer's name takes the place of the job's
  // machine name.
  if (GetComputerNameW(host, &hostSize) && !IsBlankText(host))
    SetItemWide(kJobItemHost, host);
  else
    SetItemString(kJobItemHost, kUnknownHost);

  std::string sealwright;
  if (ReadOption("Sealwright", sealwright) && sealwright == "On") {
    char address[kAddressBytes] = {};
    // The IPv6 address is looked up only when there is no IPv4 address. With neither, the item is
    // left alone.
    if (GetLocalIPv4Address(address, sizeof(address), nullptr) ||
        GetLocalIPv6Address(address, sizeof(address), nullptr))
      SetItemString(kJobItemHostAddress, address);
  }

  std::string nup;
  ReadOption("MultipleUp", nup);
  SetItemNumber(kJobItemNup, kJobItemShort, NupCount(nup));

  SetSecurePrintItems();
  ConvertJobOwnerName();
  return true;
}

void CJobInfoRecord::SetFromSpoolerJob(HANDLE printer, DWORD jobId) {
  CJobInfo job(printer, jobId, 2);
  // Without a spooler record the document item and the remembered user stay unset, and Build falls
  // back to its other sources.
  if (!job.Load()) return;
  const auto* info = job.As<JOB_INFO_2W>();
  WString document = info->pDocument ? WString(info->pDocument) : WString();
  // Done before the length limits below, so they apply to the name that is left.
  RemoveAppNameFromDocName(m_manager, document);
  if (m_utf8) {
    TruncateWideText(document, kUtf8DocumentChars, false);
    SetItemWide(kJobItemDocument, document.c_str());
  } else {
    const int size = WideCharToMultiByte(CP_ACP, 0, document.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminator: a name of 260 bytes has size 261 and is stored whole, one
    // of 261 bytes has size 262 and is cut. A failed conversion, size 0, takes the cutting path
    // too.
    if (size > 0 && static_cast<size_t>(size) < kAnsiDocumentLimit) {
      SetItemWide(kJobItemDocument, document.c_str());
    } else {
      std::string ansi = WideToAnsi(document);
      TruncateMbcsString(kAnsiDocumentCut, ansi.data());
      SetItemString(kJobItemDocument, ansi.c_str());
    }
  }
  if (info->pUserName) {
    // Remembered apart from the item because Build decides later whether the job's user or the
    // process's user is stored.
    m_jobUser = info->pUserName;
    SetItemWide(kJobItemUser, info->pUserName);
  }
  if (info->pMachineName) {
    LPCWSTR machine = info->pMachineName;
    // Drops the two leading backslashes, so "\\HOST1" is stored as "HOST1". An empty name ends the
    // test at its first character.
    if (machine[0] == u'\\' && machine[1] == u'\\') machine += 2;
    SetItemWide(kJobItemHost, machine);
  }
}

void CJobInfoRecord::SetSecurePrintItems() {
  std::string mode;
  // Anything but a readable "User" selects the administrator's set of options.
  const int modeIndex = ReadOption("AccountMode", mode) && mode == "User" ? 0 : 1;
  SetAccountBlock(modeIndex);
  SetItemFromFeature(kJobItemOwnerName, modeIndex == 0 ? "JobOwnerName_User" : "JobOwnerName_Admin");
  SetItemFromFeature(kJobItemOwnerPassword,
                     modeIndex == 0 ? "JobOwnerNamePassword_User" : "JobOwnerNamePassword_Admin");
  // A job type that is already in the record wins over the option; the fixed text serves when
  // neither gives one.
  if (GetItemString(kJobItemJobType)[0] == '\0') {
    WString jobType;
    if (ReadWide("JobType", jobType))
      SetItemWide(kJobItemJobType, jobType.c_str());
    else
      SetItemString(kJobItemJobType, kNormalPrint);
  }
  SetItemFromFeature(kJobItemSecureUserId, "SecurePrintUserID");
  SetItemFromFeature(kJobItemSecurePasscode, "SecurePrintPasscode");
  std::string mail;
  if (ReadOption("MailNotify", mail) && mail == "On") SetItemFromFeature(kJobItemMailAddress, "EMailAddress");
}

// Writes the account block in one go: it takes a copy, changes the fields whose options can be
// read and stores the copy at the end.
void CJobInfoRecord::SetAccountBlock(int modeIndex) {
  const bool user = modeIndex == 0;
  const auto pick = [user](const char* userName, const char* adminName) { return user ? userName : adminName; };
  CAccountBlockCopy copy;
  JobAccountBlock& block = copy.block;
  // Starting from the stored block keeps fields and flag bits that are not written here.
  if (!GetBlockItem(block)) std::memset(&block, 0, sizeof(block));

  const auto wideInto = [this](const char* feature, auto& field) {
    WString value;
    if (ReadWide(feature, value)) CopyField(field, value);
  };
  // The password passes through three buffers on its way into the field: plain, scrambled and
  // widened. Each is cleared before it is freed.
  const auto scrambledInto = [this](const char* feature, auto& field) {
    std::string value;
    if (!ReadOption(feature, value)) return;
    std::string scrambled = EncodeScrambledText(value);
    WString wide = AnsiToWide(scrambled);
    CopyField(field, wide);
    Wipe(value.data(), value.size());
    Wipe(scrambled.data(), scrambled.size());
    Wipe(wide.data(), wide.size() * sizeof(WCHAR));
  };

  wideInto(pick("JobOwnerName_User", "JobOwnerName_Admin"), block.jobOwnerName);
  wideInto(pick("DomainID_User", "DomainID_Admin"), block.domainId);
  wideInto(pick("AccountID_User", "AccountID_Admin"), block.accountId);
  scrambledInto(pick("JobOwnerNamePassword_User", "JobOwnerNamePassword_Admin"), block.jobOwnerPassword);
  wideInto(pick("BillingID_User", "BillingID_Admin"), block.billingId);
  scrambledInto(pick("BillingIDPassword_User", "BillingIDPassword_Admin"), block.billingIdPassword);

  std::string popup;
  std::string specify;
  // Both bits are cleared first, so an option that is off or unreadable also turns them off. The
  // other bits keep their values.
  block.flags &= ~(kAccountPopupOn | kAccountOwnerEntered);
  if (ReadOption(pick("AccountPopup_User", "AccountPopup_Admin"), popup) && popup == "On")
    block.flags |= kAccountPopupOn;
  // Compares the first nine characters, so an option that merely begins with "EnterName" counts as
  // well.
  if (ReadOption(pick("SpecifyJobOwnerName_User", "SpecifyJobOwnerName_Admin"), specify) &&
      specify.compare(0, 9, "EnterName") == 0)
    block.flags |= kAccountOwnerEntered;

  std::string accountSpecify;
  ReadOption("AccountSpecify", accountSpecify);
  // Only the fields of the chosen kind are read; for any other value the popup fields keep what
  // the stored block had.
  if (accountSpecify == "JobOwner") {
    wideInto("AccountID_Popup", block.popupAccountId);
    scrambledInto("JobOwnerNamePassword_Popup", block.popupJobOwnerPassword);
    wideInto("JobOwnerName_Popup", block.popupJobOwnerName);
    wideInto("DomainID_Popup", block.popupDomainId);
  } else if (accountSpecify == "BillingID") {
    wideInto("BillingID_Popup", block.popupBillingId);
    scrambledInto("BillingIDPassword_Popup", block.popupBillingIdPassword);
  }
  SetItemBytes(kJobItemAccount, &block, sizeof(block));
}

void CJobInfoRecord::ConvertJobOwnerName() {
  const JobInfoItemEntry* ownerEntry = Entry(kJobItemOwnerString);
  const JobInfoItemEntry* hostEntry = Entry(kJobItemHostString);
  if (!ownerEntry || !hostEntry) return;
  JobOwnerStringModule module(m_manager);
  // The buffer has the size of the slot, so a terminated answer will fit when it is stored.
  std::vector<char> owner(ownerEntry->slot, '\0');
  if (module.GetJobOwnerString(owner.data(), owner.size())) SetItemString(kJobItemOwnerString, owner.data());
  if (module.Load() && module.m_pfnHostAddress) {
    std::vector<char> host(hostEntry->slot, '\0');
    WORD size = static_cast<WORD>(host.size());
    WORD zero = 0;
    if (module.m_pfnHostAddress(host.data(), &size, &zero)) {
      // Ends the text inside the buffer whatever the module wrote, as SetItemString measures it up
      // to its terminator.
      host.back() = '\0';
      SetItemString(kJobItemHostString, host.data());
    }
  }
  // Comes last because the function pointer used above belongs to the loaded module.
  module.Free();
}

DWORD CJobInfoRecord::GetSerializedSize() const {
  if (!m_buffer) return 0;
  // Must add up exactly what Serialize writes, as that method checks the caller's buffer against
  // this sum once and then writes without further checks.
  DWORD size = kJobInfoStreamHead;
  for (const JobInfoItemRow& row : kJobInfoItems)
    if (IsItemPresent(row.id)) size += kJobInfoStreamItemHead + GetItemSize(row.id);
  return size;
}

DWORD CJobInfoRecord::Serialize(BYTE* out, DWORD capacity) const {
  const DWORD size = GetSerializedSize();
  // Too small a buffer gives 0 with nothing written; GetSerializedSize tells the size needed.
  if (!out || size == 0 || capacity < size) return 0;
  DWORD count = 0;
  DWORD pos = kJobInfoStreamHead;
  for (const JobInfoItemRow& row : kJobInfoItems) {
    if (!IsItemPresent(row.id)) continue;
    const DWORD itemSize = GetItemSize(row.id);
    // Each item starts with its id, type and size, followed by its bytes without padding.
    WriteU32(out + pos, row.id);
    WriteU32(out + pos + 4, row.type);
    WriteU32(out + pos + 8, itemSize);
    std::memcpy(out + pos + kJobInfoStreamItemHead, Slot(row.id), itemSize);
    pos += kJobInfoStreamItemHead + itemSize;
    ++count;
  }
  // The stream's head is written after the items because their number is known only now.
  WriteU32(out, kJobInfoMagic);
  WriteU32(out + 4, kJobInfoVersion);
  WriteU32(out + 8, count);
  WriteU32(out + 12, size - kJobInfoStreamHead);
  return size;
}

// Takes over the items of a stream. A malformed stream returns false with the record unchanged;
// items that the stream does not hold keep their values.
bool CJobInfoRecord::ReadSerialized(const BYTE* stream, size_t size) {
  if (!m_buffer || !stream || size < kJobInfoStreamHead) return false;
  if (ReadLe32(stream) != kJobInfoMagic || ReadLe32(stream + 4) != kJobInfoVersion) return false;
  const UINT32 count = ReadLe32(stream + 8);
  const UINT32 bytes = ReadLe32(stream + 12);
  // Subtracting from the real size, known to cover the head, avoids the overflow that adding to
  // the announced length could cause. Bytes after the announced end are ignored.
  if (bytes > size - kJobInfoStreamHead) return false;
  const size_t end = kJobInfoStreamHead + static_cast<size_t>(bytes);

  // The whole stream is checked before any item is taken.
  struct Item {
    UINT32 id;
    UINT32 type;
    UINT32 size;
    size_t data;
  };
  std::vector<Item> items;
  size_t pos = kJobInfoStreamHead;
  while (pos < end) {
    // Checked before the item's head is read, so the reads below stay inside the stream and an
    // item beyond the announced count ends the attempt.
    if (end - pos < kJobInfoStreamItemHead || items.size() >= count) return false;
    const Item item{ReadLe32(stream + pos), ReadLe32(stream + pos + 4), ReadLe32(stream + pos + 8),
                    pos + kJobInfoStreamItemHead};
    // The item's data starts at or before the end, so the difference cannot wrap round.
    if (item.size > end - item.data) return false;
    items.push_back(item);
    pos = item.data + item.size;
  }
  if (items.size() != count) return false;

  for (const Item& item : items) {
    const JobInfoItemEntry* entry = Entry(item.id);
    // A well-formed item that is unknown, of another type or too large is skipped, and the others
    // are still taken.
    if (!entry || entry->type != item.type || item.size > entry->slot) continue;
    const BYTE* data = stream + item.data;
    if (item.type == kJobItemText && std::memchr(data, 0, item.size) == nullptr) continue;
    if (!SetItemBytes(item.id, data, item.size)) continue;
    // The block's size says nothing about the texts inside it, so they are terminated after the
    // copy, before anyone reads them as strings.
    if (item.id == kJobItemAccount) {
      CAccountBlockCopy copy;
      std::memcpy(&copy.block, Slot(kJobItemAccount), sizeof(copy.block));
      TerminateFields(copy.block);
      std::memcpy(Slot(kJobItemAccount), &copy.block, sizeof(copy.block));
    }
  }
  return true;
}

// Replaces an attachment by a copy that the record owns; size 0 removes it.
bool CJobInfoRecord::SetAttachment(size_t index, const BYTE* bytes, DWORD size) {
  if (index >= kAttachmentCount || (size != 0 && !bytes)) return false;
  Bytes copy(nullptr, WipingDelete{size});
  if (size != 0) {
    copy.reset(new (std::nothrow) BYTE[size]);
    // The old attachment is still in place here, so a failed allocation loses nothing.
    if (!copy) return false;
    std::memcpy(copy.get(), bytes, size);
  }
  // The assignment frees the old bytes through their own deleter, which clears them by their old
  // size.
  m_attachments[index].bytes = std::move(copy);
  m_attachments[index].size = size;
  return true;
}

// The bytes remain the record's and are valid until the attachment is replaced or the record is
// destroyed. An index out of range gives null and size 0, as an empty attachment does.
const BYTE* CJobInfoRecord::GetAttachment(size_t index, DWORD* size) const {
  if (index >= kAttachmentCount) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = m_attachments[index].size;
  return m_attachments[index].bytes.get();
}

}  // namespace Otpf
