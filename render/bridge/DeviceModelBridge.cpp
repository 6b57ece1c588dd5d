/*
 * Answers the rendering engine's questions by turning plain arguments into calls on the PDEV
 * object's device model manager, job record, printer handle and description. A typical call runs
 * one path: ModelOf fetches the manager, the pointers are checked, a value is read into a string,
 * and BoundedCopy moves it to the caller's buffer. Paper questions about margins, forms and
 * dimensions go through a CCWPaperUtility made for that one call. The job record in the document
 * information is shared state: DmBuildJobControl fills it when it is not yet loaded, and
 * DmGetSwbJobStrings reads whatever it then holds.
 */
#include "render/bridge/DeviceModelBridge.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <vector>

#include <winspool.h>
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/jcl/JclMaker.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/ModelQueries.h"
#include "render/bridge/PdevView.h"
#include "render/bridge/TpifMaker.h"

namespace Otrender {
namespace {

// The spelling is part of the stored data: the read and the write both use it, and a changed
// spelling would no longer find names already stored.
constexpr WCHAR kResourceDllValue[] = W("ResourseStringdll");
// The longest plain text whose scrambled Base64 form fits the password buffer.
constexpr size_t kPasswordPlainMax = 12;
// Searched for inside the option name, so "MailBin1" and "MailBin3" both count as mailboxes.
constexpr char kMailBin[] = "MailBin";

// Folds a null PDEV object and one without a manager into the same null, so callers need a single
// test.
Otpf::IDeviceModelMgr* ModelOf(PdevView* pdev) { return pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr; }

// Copies the text with its terminator when it fits; else leaves the buffer
// empty. True when it fitted.
template <class Char>
bool BoundedCopy(const std::basic_string<Char>& text, Char* buffer, size_t size) {
  if (size == 0) return false;
  // Equal lengths are refused because the terminator needs a place: "Standard" has 8 characters,
  // fits a buffer of 9 and empties one of 8.
  if (text.size() >= size) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
  return true;
}

// A value read by `read` copied into the buffer; 1 when it was read (a copy
// that does not fit still answers 1).
template <class Read>
int CopyRead(PdevView* pdev, WORD size, char* buffer, Read read) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || buffer == nullptr) return 0;
  std::string value;
  // A failed read returns before the copy, so the buffer keeps its old content; this is how a
  // caller tells it from a value that was too long.
  if (!read(*manager, value)) return 0;
  BoundedCopy(value, buffer, size);
  return 1;
}

// Expects both pointers checked by the caller. Unlike CopyRead it reports a name that does not fit
// as 0, though the buffer is emptied all the same.
int ReadPaperName(Otpf::IDeviceModelMgr* manager, char* buffer) {
  std::string option;
  if (FAILED(manager->GetOptionString("PaperSize", option))) return 0;
  return BoundedCopy(option, buffer, kDmPaperNameChars) ? 1 : 0;
}

// A module name that joined to the plug-in's folder stays in it.
bool IsBareFileName(const WString& name) {
  if (name.empty()) return false;
  for (WCHAR c : name)
    if (c == u'\\' || c == u'/' || c == u':') return false;
  // Two dots in a row are refused wherever they stand, so "a..b.dll" fails as well as "..".
  return name.find(W("..")) == WString::npos;
}

// The description's string module: the last of its "String" list.
bool DescriptionResourceDll(PdevView* pdev, WString& name) {
  // True can come with an empty name, as when the list ends in a comma; the caller's
  // IsBareFileName test turns that away.
  Otpf::CDeviceDescription_PlugIn* description = pdev->Description();
  WString list;
  if (description == nullptr || !Otpf::GetDefaultResourceDllOf(description, "String", list)) return false;
  const size_t comma = list.rfind(u',');
  name = comma == WString::npos ? list : list.substr(comma + 1);
  // A list is written with blanks after its commas ("a.dll, b.dll"); the
  // module's file name has none.
  const size_t first = name.find_first_not_of(u" \t");
  const size_t last = name.find_last_not_of(u" \t");
  // For " otstr.dll" first is 1 and last is 9, which gives 9 characters. A name of blanks alone
  // has no first position, and substr would throw on it, hence the empty string.
  name = first == WString::npos ? WString() : name.substr(first, last - first + 1);
  return true;
}

// Stores the name for the next job; a caller without the right to
// administer the printer leaves it unstored.
void StoreResourceDll(HANDLE printer, const WString& name) {
  // The job's handle may carry no more than use rights, so the write goes through a second handle
  // asked for with full access.
  Otpf::COwnedPrinter admin = Otpf::ReopenPrinter(printer, PRINTER_ALL_ACCESS);
  if (admin) Otpf::WritePrinterDataString(admin.Get(), nullptr, kResourceDllValue, name);
}

}  // namespace

int DmGetFeatureValue(PdevView* pdev, const char* feature, WORD size, char* buffer) {
  if (feature == nullptr) return 0;
  // CopyRead calls the lambda before it returns, so capturing the caller's pointer without copying
  // the text is enough.
  return CopyRead(pdev, size, buffer, [feature](Otpf::IDeviceModelMgr& manager, std::string& value) {
    return SUCCEEDED(manager.GetOptionString(feature, value));
  });
}

int DmGetKeyword(PdevView* pdev, const char* keyword, WORD size, char* buffer) {
  if (keyword == nullptr) return 0;
  return CopyRead(pdev, size, buffer, [keyword](Otpf::IDeviceModelMgr& manager, std::string& value) {
    return SUCCEEDED(Otpf::GetGlobalAttributeString(manager, keyword, value));
  });
}

int DmGetOptionKeyword(PdevView* pdev, const char* feature, const char* keyword, WORD size, char* buffer) {
  if (feature == nullptr || keyword == nullptr) return 0;
  return CopyRead(pdev, size, buffer, [feature, keyword](Otpf::IDeviceModelMgr& manager, std::string& value) {
    std::vector<std::string> values;
    // An empty list counts as no value; without that test, front() below would have no element to
    // refer to.
    if (FAILED(manager.GetFeatureAttributeValues(feature, keyword, values)) || values.empty()) return false;
    value.swap(values.front());
    return true;
  });
}

int DmGetPjlTokenMaxLength(PdevView* pdev, const char* token, INT32* length) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || token == nullptr || length == nullptr) return 0;
  std::vector<std::string> values;
  if (FAILED(manager->GetOptionAttributeValues("PJLInfo", token, "*MaxLength:", values)) || values.empty()) return 0;
  // Leading digits with their sign; no digits read as 0.
  *length = static_cast<INT32>(std::strtol(values.front().c_str(), nullptr, 10));
  return 1;
}

int DmGetMailboxNumber(PdevView* pdev, WCHAR* buffer) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || buffer == nullptr) return 0;
  WString name;
  if (!Otpf::GetFeatureDisplayNameString(*manager, "MailboxNumber", name)) return 0;
  // The length is judged after the marks are gone: "Mailbox number(&M)" is copied as "Mailbox
  // number". A name of 512 characters or more leaves an empty string and still answers 1.
  BoundedCopy(Otpf::RemoveMnemonics(name), buffer, kDmMailboxNameChars);
  return 1;
}

int DmIsBypassPaperTypeAllowed(PdevView* pdev, const char* paperType) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || paperType == nullptr) return 0;
  std::list<std::string> allowed;
  if (!Otpf::EvaluateMacroEntry(manager->GetDescriptionAccess(), manager, "@CM_PaperType_CanSelectWhen_Duplex",
                                "BypassPaperType", allowed))
    return 0;
  // The comparison is exact and respects case, so "thick1" does not match an allowed "Thick1".
  for (const std::string& option : allowed)
    if (option == paperType) return 1;
  return 0;
}

int DmHasOutputColor(HANDLE printer) {
  if (printer == nullptr) return 0;
  try {
    Otpf::CPreConfigInfo preConfig(printer);
    std::string value;
    // The enforced value itself is dropped; what counts is whether there is one.
    return preConfig.GetEnforcedValue("OutputColor", value) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void DmEncodePassword(const char* text, char* buffer) {
  if (buffer == nullptr) return;
  // Emptied first, so a null or too long text returns with a terminated string in the buffer.
  buffer[0] = 0;
  // Counted in bytes: 12 bytes become 16 Base64 characters, which with the terminator fill the 17
  // places, while 13 bytes would need 20.
  if (text == nullptr || std::strlen(text) > kPasswordPlainMax) return;
  BoundedCopy(Otpf::EncodeScrambledText(text), buffer, kDmPasswordChars);
}

int DmGetResourceDllName(PdevView* pdev, WCHAR* buffer) {
  if (pdev == nullptr || buffer == nullptr) return 0;
  try {
    WString stored;
    // A stored name that is missing, not a bare file name or too long falls through to the
    // description instead of failing the call.
    if (Otpf::ReadPrinterDataString(pdev->Printer(), nullptr, kResourceDllValue, stored) && IsBareFileName(stored) &&
        BoundedCopy(stored, buffer, kDmResourceDllChars))
      return 1;
    WString name;
    if (!DescriptionResourceDll(pdev, name) || !IsBareFileName(name)) return 0;
    BoundedCopy(name, buffer, kDmResourceDllChars);
    // Also replaces a stored name that was refused above, so the next call can answer from printer
    // data.
    StoreResourceDll(pdev->Printer(), name);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

const DeviceFaceEntry* DmMatchFontFace(const DeviceFaceEntry* table, const char* faceName) {
  if (table == nullptr || faceName == nullptr) return nullptr;
  WCHAR converted[64] = {};
  // Strict conversion makes malformed bytes fail instead of being replaced, which is what lets
  // UTF-8 have its turn. Text that is valid in both encodings is read as code page 932.
  if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, faceName, -1, converted, 64) <= 0 &&
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, faceName, -1, converted, 64) <= 0)
    converted[0] = 0;
  // A face name that neither conversion accepts, or that needs more than 64 places, is empty here
  // and matches nothing, since the loop stops at the first empty match name.
  const WString name(converted);
  for (const DeviceFaceEntry* entry = table; entry->matchName[0] != 0; ++entry) {
    const size_t length = std::char_traits<WCHAR>::length(entry->matchName);
    // Comparing the lengths first keeps a mere prefix from matching; case counts too.
    if (name.size() == length && name.compare(0, length, entry->matchName) == 0) return entry;
  }
  return nullptr;
}

int DmCheckJobOutputOptions(Otpf::IDeviceModelMgr* manager, Otpf::CJobInfoRecord* record) {
  if (manager == nullptr || record == nullptr) return 0;
  std::string pdl;
  // A model that cannot tell its PDL kind is treated like "PS": the function leaves before
  // changing an option.
  if (FAILED(manager->GetOptionString("PDLKind", pdl)) || pdl == "PS") return 0;
  int result = 0;
  const std::string requested = record->GetItemString(Otpf::kJobItemOutputMethod);
  if (Otpf::ApplyMailboxBinSelection(manager, requested)) {
    manager->ApplyFinalSolutions();
    result = 1;
  }
  // A mailbox never offsets its stack, whoever chose it.
  std::string method;
  // Read after the mailbox request, which may have changed it: with "MailBin1" selected and
  // "MailBin2" requested, this sees "MailBin2".
  if (SUCCEEDED(manager->GetOptionString("OutputMethod", method)) && method.find(kMailBin) != std::string::npos)
    Otpf::SetOptionString(*manager, "OffsetStacking", "None");
  // Speaks of the request alone: a mailbox chosen earlier has its offset stacking set to "None"
  // and still gives 0.
  return result;
}

bool AppendJobControl(Otpf::IDeviceModelMgr* manager, Otpf::CJobInfoRecord* record, DWORD header, int* subsetCount,
                      std::string& text) {
  // Runs before the makers are built on the same manager, so they find the mailbox and stacking
  // options settled. Its result is not needed, as a job without a mailbox request goes on.
  DmCheckJobOutputOptions(manager, record);
  // Both makers are asked through the same slot: the ticket's trailer slot
  // writes nothing, so the ticket only ever opens a job.
  CTPIFMaker ticket(manager);
  // The ticket's result is ignored: when it cannot be written, the job goes out with the header
  // alone, and the maker's result decides.
  if (ticket.IsSpecialPagesEnabled()) header != 0 ? ticket.WriteJobHeader(text) : ticket.WriteJobTrailer(text);
  Otpf::CJclMaker maker(manager, record, subsetCount);
  return header != 0 ? maker.WriteJobHeader(text) : maker.WriteJobTrailer(text);
}

int DmBuildJobControl(PdevView* pdev, BYTE** buffer, DWORD* length, DWORD header, int* subsetCount) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || buffer == nullptr || length == nullptr) return 0;
  JobDocument* info = pdev->GetDocumentInfo();
  if (info == nullptr) return 0;
  Otpf::CJobInfoRecord& record = info->m_jobRecord;
  try {
    // A record that is already loaded is used as it stands; rebuilding it would overwrite the
    // items it was given.
    if (!info->JobRecordLoaded()) {
      record.SetDeviceModelMgr(manager);
      record.SetUtf8(Otpf::IsPjlUtf8OfModel(manager));
      if (!record.Build(pdev->Printer())) {
        record.SetSecurePrintItems();
        record.ConvertJobOwnerName();
      }
    }
    std::string text;
    // Empty text is turned away before the allocation, so success always comes with at least one
    // byte.
    if (!AppendJobControl(manager, &record, header, subsetCount, text) || text.empty()) return 0;
    // The caller releases the block with free, so it cannot come from new. It has no terminator;
    // the length alone marks its end. Nothing after this allocation throws, so the handler below
    // never loses the block.
    BYTE* bytes = static_cast<BYTE*>(std::malloc(text.size()));
    if (bytes == nullptr) return 0;
    std::memcpy(bytes, text.data(), text.size());
    *buffer = bytes;
    *length = static_cast<DWORD>(text.size());
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int DmGetSwbJobStrings(PdevView* pdev, SwbJobStrings* strings) {
  if (pdev == nullptr || strings == nullptr || pdev->GetDocumentInfo() == nullptr) return 0;
  const Otpf::CJobInfoRecord& record = pdev->GetDocumentInfo()->m_jobRecord;
  struct Field {
    DWORD item;
    WCHAR* text;
    size_t bytes;
  };
  const Field fields[] = {
      {Otpf::kJobItemHost, strings->host, sizeof strings->host},
      {Otpf::kJobItemDocument, strings->document, sizeof strings->document},
      {Otpf::kJobItemHostAddress, strings->hostAddress, sizeof strings->hostAddress},
      {Otpf::kJobItemUser, strings->user, sizeof strings->user},
      {Otpf::kJobItemPrinter, strings->printer, sizeof strings->printer},
  };
  for (const Field& field : fields) {
    // As long as the longest field of SwbJobStrings, 261 characters; a longer field there needs a
    // longer copy here. Going through it keeps a refused text from disturbing the caller's field.
    WCHAR copy[261];
    if (record.GetItemWide(field.item, copy, static_cast<DWORD>(field.bytes)))
      std::memcpy(field.text, copy, field.bytes);
  }
  return 1;
}

int DmGetPaperSizeName(PdevView* pdev, char* buffer) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || buffer == nullptr) return 0;
  return ReadPaperName(manager, buffer);
}

int DmGetOutputPaperSizeName(PdevView* pdev, char* buffer) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || buffer == nullptr) return 0;
  std::string option;
  if (FAILED(manager->GetOptionString("OutputPaperSize", option))) return 0;
  // "INITIAL" and "SameAsPaperSize" name no paper themselves, so the selected paper's name is
  // given in their place.
  if (IsSameAsPaperSize(option)) return ReadPaperName(manager, buffer);
  return BoundedCopy(option, buffer, kDmPaperNameChars) ? 1 : 0;
}

WORD DmGetDefaultPaperSize(PdevView* pdev, char* buffer, WORD size) {
  constexpr WORD kA4Index = 9;
  std::string name = "A4";
  WORD index = kA4Index;
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr) {
    // "A4" with its terminator takes 3 characters, so a size of 2 leaves the buffer alone and the
    // index is still answered.
    if (buffer != nullptr && size > 2) std::memcpy(buffer, "A4", 3);
    return kA4Index;
  }
  try {
    // Index and name are reset together on failure, so a half-read default never pairs one paper's
    // name with another's index.
    if (!CCWPaperUtility(manager).GetDefaultPaperSize(index, name)) {
      name = "A4";
      index = kA4Index;
    }
  } catch (const std::bad_alloc&) {
    return kA4Index;
  }
  // Unlike BoundedCopy, a name that does not fit leaves the buffer as it was: "Letter" needs 7
  // places, and with 6 the caller gets just the index.
  if (buffer != nullptr && name.size() < size) std::memcpy(buffer, name.c_str(), name.size() + 1);
  return index;
}

int DmGetSpecifiedMargins(PdevView* pdev, PaperMargins* margins) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || margins == nullptr) return 0;
  const CCWPaperUtility paper(manager);
  // The margins are read after the switch is found on, so a model with it off leaves the caller's
  // structure unchanged.
  return paper.IsSpecifyMargins() && paper.GetMargins(*margins) ? 1 : 0;
}

int DmGetFormName(PdevView* pdev, const char* option, WCHAR* buffer) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || option == nullptr || buffer == nullptr) return 0;
  const WString name = CCWPaperUtility(manager).GetFormName(option);
  // The copy comes first on purpose of order: an empty or too long name has already emptied the
  // buffer when 0 is returned.
  return BoundedCopy(name, buffer, kDmFormNameChars) && !name.empty() ? 1 : 0;
}

int DmGetPaperDimension(PdevView* pdev, const char* option, LONG* width, LONG* height) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || option == nullptr || width == nullptr || height == nullptr) return 0;
  return CCWPaperUtility(manager).GetPaperDimension(option, *width, *height) ? 1 : 0;
}

int DmGetOutputPaperDimension(PdevView* pdev, const char* option, LONG* width, LONG* height) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || option == nullptr || width == nullptr || height == nullptr) return 0;
  return CCWPaperUtility(manager).GetOutputPaperDimension(option, *width, *height) ? 1 : 0;
}

int DmGetImageableArea(PdevView* pdev, const char* option, LONG* out1, LONG* out2, LONG* out3, LONG* out4) {
  Otpf::IDeviceModelMgr* manager = ModelOf(pdev);
  if (manager == nullptr || option == nullptr || out1 == nullptr || out2 == nullptr || out3 == nullptr ||
      out4 == nullptr)
    return 0;
  // The outputs do not follow the order of the model's list: an "ImageableArea" of 1, 2, 3, 4
  // comes out as 4, 1, 3, 2.
  return CCWPaperUtility(manager).GetImageableArea(option, *out1, *out2, *out3, *out4) ? 1 : 0;
}

}  // namespace Otrender
