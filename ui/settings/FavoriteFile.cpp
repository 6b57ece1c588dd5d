/*
 * Exports one saved setting to a profile file and imports it back. An export writes its keys to a
 * staging file and then moves that over the target. An import takes three steps:
 * ReadFavoriteFileHeader bounds the file's size and matches it to the printer's driver,
 * ReadFavoriteFile parses name, comment and values into a copy of the entry, and
 * RefuseForeignValues removes what the driver does not accept. The steps that open the file share
 * a CFavoriteINIFileInfo, whose problem text they clear at the start and set on refusal. Name and
 * comment travel as hex text, feature values as they are.
 */
#include "ui/settings/FavoriteFile.h"

#include <sddl.h>
#include <winspool.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <list>
#include <vector>

#include "pf/common/LocaleHelpers.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "ui/display/UICommandFavorite.h"

namespace Otpf {
namespace {

// The reader compares section names with this one and kSelComment exactly; a section of another
// name is taken as a feature.
constexpr WCHAR kHeader[] = W("Header");
constexpr WCHAR kModelName[] = W("Model Name");
constexpr WCHAR kDriverVersion[] = W("DRVVersion");
constexpr WCHAR kLang[] = W("Lang");
constexpr WCHAR kCustomizeId[] = W("CustomizeID");
constexpr WCHAR kSelName[] = W("Sel Name");
constexpr WCHAR kSelComment[] = W("Sel Comment");
constexpr WCHAR kKeyword[] = W("Keyword");
constexpr char kFavoriteNameFeature[] = "FavoriteNameEdit";

// Owner only, whatever the folder would give.
constexpr WCHAR kOwnerOnly[] = W("D:P(A;;FA;;;OW)");
// The profile functions write UTF-16 only into a file that already begins with this mark; without
// it they would convert names and values to the ANSI code page.
constexpr BYTE kUtf16Mark[] = {0xFF, 0xFE};

// Every text of a file fits a buffer of the file's size; a buffer starts
// small and doubles up to that.
constexpr DWORD kMaxChars = kMaxFavoriteFileBytes + 2;

std::string Quoted(const WString& text) { return "\"" + WideToUtf8(text) + "\""; }

std::string FileOf(const CFavoriteINIFileInfo& info) { return Quoted(info.GetPath()); }

enum class ReadResult { Read, Absent, TooLong };

// One key's value whole; an empty value reads as absent.
ReadResult ReadKey(const WString& path, const WCHAR* section, const WCHAR* key, DWORD start, WString& value) {
  // The profile call cuts a value that does not fit and returns size - 1, so a result of that
  // length may be cut and is read again with twice the room. From 256 the last try has 1048576
  // characters, the largest doubling within kMaxChars.
  for (DWORD size = start; size <= kMaxChars; size *= 2) {
    std::vector<WCHAR> buffer(size);
    const DWORD got = GetPrivateProfileStringW(section, key, W(""), buffer.data(), size, path.c_str());
    if (got + 1 < size) {
      value.assign(buffer.data(), got);
      // The default text is empty, so a missing file, section or key gives 0 here just as an empty
      // value does.
      return got == 0 ? ReadResult::Absent : ReadResult::Read;
    }
  }
  return ReadResult::TooLong;
}

// A list of zero-terminated texts whole (section names, or the lines of a
// section), without its final zero.
template <class Reader>
ReadResult ReadList(Reader read, DWORD start, WString& list) {
  for (DWORD size = start; size <= kMaxChars; size *= 2) {
    std::vector<WCHAR> buffer(size);
    const DWORD got = read(buffer.data(), size);
    // The list calls end their result with two zeros and return size - 2 when they cut it, hence a
    // margin of two where ReadKey needs one.
    if (got + 2 < size) {
      list.assign(buffer.data(), got);
      return got == 0 ? ReadResult::Absent : ReadResult::Read;
    }
  }
  return ReadResult::TooLong;
}

std::vector<WString> SplitList(const WString& list) {
  std::vector<WString> items;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(WCHAR{0}, start);
    // The list still holds the zero after its last item, so the loop ends there without adding an
    // empty item; this line covers a last item that has no zero.
    if (end == WString::npos) end = list.size();
    items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// The printer's record at level 2 with a driver name (and a devmode when
// asked for); null when it cannot be read.
const PRINTER_INFO_2W* LoadPrinter(CPrinterInfo& info, bool needDevmode) {
  // Callers without a data manager pass a null printer handle, so a null result here also tells
  // them that there was no data manager.
  if (info.m_hPrinter == nullptr || !info.Load()) return nullptr;
  const auto* record = info.As<PRINTER_INFO_2W>();
  if (record->pDriverName == nullptr || *record->pDriverName == 0) return nullptr;
  if (needDevmode && record->pDevMode == nullptr) return nullptr;
  return record;
}

bool IsCustomized(IDataMgr* dataMgr) {
  // A missing data manager or model manager counts as a driver that is not customised.
  IDeviceModelMgr* manager = dataMgr != nullptr ? dataMgr->GetDeviceModelMgr() : nullptr;
  return manager != nullptr && manager->GetCustomizeState();
}

bool WriteKey(const WString& path, const WCHAR* section, const WCHAR* key, const WString& value) {
  return WritePrivateProfileStringW(section, key, value.c_str(), path.c_str()) != FALSE;
}

bool WriteComment(const WString& path, const WString& comment) {
  // Splits at CRLF and writes String1, String2 and so on: "A\r\nB" gives String1=0041 and
  // String2=0042. An empty comment still writes an empty String1, and a trailing CRLF writes an
  // empty last line, so the reader gets the same text back. Hex keeps leading blanks and quotes,
  // which the profile functions would strip.
  size_t start = 0;
  for (int line = 1;; ++line) {
    const size_t end = comment.find(W("\r\n"), start);
    const WString piece = comment.substr(start, end == WString::npos ? WString::npos : end - start);
    const WString key = W("String") + Utf8ToWide(IntToString(line));
    if (!WriteKey(path, kSelComment, key.c_str(), WideToHex(piece))) return false;
    if (end == WString::npos) return true;
    start = end + 2;
  }
}

// A new, empty file of the owner's that the profile functions fill in
// UTF-16.
bool CreateUnicodeFile(const WString& path) {
  // The descriptor is allocated by the conversion call and must be freed with LocalFree;
  // CreateFileW needs it only during the call.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kOwnerOnly, SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // CREATE_NEW fails when the file exists, since an existing file would keep its own access rights
  // instead of taking these. The caller deletes a leftover first.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, kUtf16Mark, sizeof kUtf16Mark, &written, nullptr) && written == sizeof kUtf16Mark;
  // The file is closed even when the write failed, and it must be closed before the profile
  // functions open it by path, because the handle shares nothing.
  return CloseHandle(file) && ok;
}

// The keys of the file, in the order a reader expects them.
bool WriteContent(CFavoriteINIFileInfo& info, const WString& path, const CFavoriteEntry& entry, const WString& driver,
                  WORD driverVersion) {
  // The first failed key ends the writing. The caller then discards the whole staging file, so a
  // partial header is not cleaned up here.
  if (!WriteKey(path, kHeader, kModelName, driver) ||
      !WriteKey(path, kHeader, kDriverVersion, Utf8ToWide(IntToString(driverVersion))) ||
      !WriteKey(path, kHeader, kLang, Utf8ToWide(IntToString(GetUserDefaultLangID()))))
    return false;
  WString id;
  // GetCustomizeId is asked only for a customised driver; a plain one gets no CustomizeID key, and
  // the header check refuses a file that has one there.
  if (IsCustomized(info.GetDataMgr()) && GetCustomizeId(info, id) && !WriteKey(path, kHeader, kCustomizeId, id))
    return false;
  if (!WriteKey(path, kHeader, kSelName, WideToHex(entry.keyName)) || !WriteComment(path, entry.comment)) return false;
  // The values are a sorted map, so the feature sections follow the comment in name order, each
  // with the one key that holds its value.
  for (const auto& [feature, value] : entry.values)
    if (!WriteKey(path, Utf8ToWide(feature).c_str(), kKeyword, value)) return false;
  return true;
}

UINT NameLimit(IDataMgr* dataMgr, bool& limited) {
  std::vector<std::string> values;
  UINT32 limit = 0;
  // The three conditions run in order, so the parse sees only an existing value. Callers must look
  // at limited before they use the result: without a usable attribute the number means nothing.
  limited = SUCCEEDED(dataMgr->GetFeatureAttributeValues(kFavoriteNameFeature, "*MaxLength:", values)) && !values.empty() &&
            ParseDecimalUInt(values.front().c_str(), &limit);
  return limit;
}

bool FileSize(const WString& path, ULONGLONG& size) {
  // Opening the file also proves that it exists, which the profile calls cannot tell from a
  // missing key. Sharing for reading only makes the open fail while another program has the file
  // open for writing.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER bytes{};
  const bool ok = GetFileSizeEx(file, &bytes) != FALSE;
  CloseHandle(file);
  size = static_cast<ULONGLONG>(bytes.QuadPart);
  return ok;
}

std::string Section(const WString& name) { return "section [" + WideToUtf8(name) + "]"; }

constexpr char kNotHexText[] = "not a text's hexadecimal form, four digits a unit: the file is cut or changed";

// Four hexadecimal digits for each unit of the text, nothing else: a text
// cut mid-way or a stray character is no name or comment of the writer's.
bool IsWholeHexText(const WString& hex) {
  // An empty text passes, as an empty comment line needs. "0041" passes, "004" fails on its length
  // and "00 4" on the blank. The c < 0x80 test must come first, because isxdigit is undefined for
  // values beyond an unsigned char.
  return hex.size() % 4 == 0 &&
         std::all_of(hex.begin(), hex.end(), [](WCHAR c) { return c < 0x80 && std::isxdigit(static_cast<int>(c)) != 0; });
}

// A byte value is held whole: a value of its feature's size, two digits a
// byte, or empty for the feature's default. A value cut short, an odd digit
// or a non-digit is a file cut or changed by hand.
std::string ByteValueProblem(const std::string& hex, DWORD size) {
  // The empty value is accepted before the size is looked at, so it passes even for a setting
  // without a size.
  if (hex.empty()) return {};
  if (size == 0) return "the driver gives the setting no size";
  if (hex.size() % 2 != 0) return "an odd number of hexadecimal digits: the value is cut";
  if (!std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
    return "not a byte value";
  // Two digits make a byte, so a setting of 4 bytes needs exactly 8: "0102" is reported as 2 of
  // its 4 bytes, and ten digits as too many. The size is widened before it is doubled so that a
  // large DWORD does not wrap in 64-bit code.
  if (hex.size() > 2 * static_cast<size_t>(size)) return "more bytes than the setting holds";
  if (hex.size() < 2 * static_cast<size_t>(size))
    return "the value is cut: " + std::to_string(hex.size() / 2) + " of its " + std::to_string(size) + " bytes";
  return {};
}

const char* KeywordMapAttribute(IDataMgr* dataMgr) {
  IDeviceModelMgr* manager = dataMgr->GetDeviceModelMgr();
  // Without a model manager or a PostScript core helper the GPD map is used.
  return manager != nullptr && manager->GetPsCoreHelper() != nullptr ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
}

// An option of the feature, or, for a feature the core holds, the core's
// own keyword of one: a saved setting of the PostScript core stores the
// core's option ("600dpi" for the plug-in's "DPI600").
bool IsOptionOf(IDataMgr* dataMgr, const std::string& feature, const std::string& value) {
  std::list<std::string> options;
  GetOptionNameList(*dataMgr, feature, options, 0);
  // The driver's own option names are tried first; the keyword map is asked only when none of them
  // matches.
  if (std::find(options.begin(), options.end(), value) != options.end()) return true;
  std::string coreFeature;
  std::string coreOption;
  // CoreKeywordOf also succeeds for an option's own name, so the result is compared with the value
  // to accept only a core keyword here.
  return CoreKeywordOf(dataMgr, feature, value, coreFeature, coreOption) && coreOption == value;
}

}  // namespace

bool WriteFavoriteComment(CFavoriteINIFileInfo& info, const WString& comment) {
  // Writes straight to the target path, without the staging file that WriteFavoriteFile uses, and
  // leaves the problem text alone: on false the caller has to word the failure.
  return WriteComment(info.GetPath(), comment);
}

bool GetCustomizeId(CFavoriteINIFileInfo& info, WString& id) {
  // Cleared first, so the id is empty whenever the result is false. ReadFavoriteFileHeader relies
  // on this: it ignores the result and tests the text.
  id.clear();
  IDataMgr* dataMgr = info.GetDataMgr();
  if (!IsCustomized(dataMgr)) return false;
  std::string product;
  if (SUCCEEDED(dataMgr->GetGlobalAttributeString("*PDCTID:", product)) && !product.empty()) {
    id = Utf8ToWide(product);
    return true;
  }
  // Without a product id the driver's own name stands for its
  // customisation: every printer of the driver, on any machine, gives the
  // same id, where the printer's identity would tie a file to one printer.
  CPrinterInfo printer(dataMgr->GetPrinter(), 2);
  const PRINTER_INFO_2W* record = LoadPrinter(printer, false);
  if (record == nullptr) return false;
  id = record->pDriverName;
  return true;
}

bool WriteFavoriteFile(CFavoriteINIFileInfo& info, const CFavoriteEntry& entry) {
  info.SetProblem({});
  IDataMgr* dataMgr = info.GetDataMgr();
  CPrinterInfo printer(dataMgr != nullptr ? dataMgr->GetPrinter() : nullptr, 2);
  // The devmode is required because its version is the fallback below.
  const PRINTER_INFO_2W* record = LoadPrinter(printer, true);
  // Past this check the data manager is not null: without one there is no printer handle and
  // LoadPrinter gives no record.
  if (record == nullptr) {
    info.SetProblem("the printer's driver cannot be read");
    return false;
  }
  const WString driver = record->pDriverName;
  // The driver's version as the settings being edited carry it: the
  // printer's own record names none until settings were stored for it.
  const DEVMODEW* edited = dataMgr->GetPublicDevmode();
  const WORD driverVersion = edited != nullptr && edited->dmDriverVersion != 0 ? edited->dmDriverVersion
                                                                               : record->pDevMode->dmDriverVersion;
  // The new file is written beside the old one and replaces it only when
  // whole: a failed export leaves the old file as it was.
  const WString temp = info.GetPath() + W(".new");
  // Removes what an interrupted export may have left. The result is not needed, because creating
  // the file fails if something still stands there.
  DeleteFileW(temp.c_str());
  if (!CreateUnicodeFile(temp)) {
    info.SetProblem("cannot create " + Quoted(temp));
    return false;
  }
  // The move runs only after every key was written. When either part fails, the staging file is
  // deleted and the target has not been touched.
  if (!WriteContent(info, temp, entry, driver, driverVersion) ||
      !MoveFileExW(temp.c_str(), info.GetPath().c_str(), MOVEFILE_REPLACE_EXISTING)) {
    info.SetProblem("cannot write " + FileOf(info));
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

bool ReadFavoriteFileHeader(CFavoriteINIFileInfo& info) {
  info.SetProblem({});
  const WString& path = info.GetPath();
  IDataMgr* dataMgr = info.GetDataMgr();
  ULONGLONG size = 0;
  // The size comes before any reading, so an oversized file is refused without growing a buffer
  // for it.
  if (!FileSize(path, size)) {
    info.SetProblem(FileOf(info) + " cannot be opened");
    return false;
  }
  if (size > kMaxFavoriteFileBytes) {
    info.SetProblem(FileOf(info) + " is larger than a saved setting's file can be");
    return false;
  }
  WString ownId;
  GetCustomizeId(info, ownId);
  WString fileId;
  // An absent id is no failure yet: it leaves fileId empty, and whether that is right depends on
  // the driver, which the next check decides.
  if (ReadKey(path, kHeader, kCustomizeId, 256, fileId) == ReadResult::TooLong) {
    info.SetProblem(FileOf(info) + ", [Header] \"CustomizeID\": the value cannot be read whole");
    return false;
  }
  // Both sides must agree: a customised driver takes only a file with its own id, and a plain
  // driver only a file without one. An empty ownId is refused too, so that two missing ids do not
  // count as a match.
  if (IsCustomized(dataMgr)) {
    if (ownId.empty() || fileId != ownId) {
      info.SetProblem(FileOf(info) + ", [Header] \"CustomizeID\": " +
                      (fileId.empty() ? std::string("the file has no customisation id; this driver is customised")
                                      : "the file is of another customised driver"));
      return false;
    }
  } else if (!fileId.empty()) {
    info.SetProblem(FileOf(info) + ", [Header] \"CustomizeID\": the file is of a customised driver");
    return false;
  }
  CPrinterInfo printer(dataMgr != nullptr ? dataMgr->GetPrinter() : nullptr, 2);
  const PRINTER_INFO_2W* record = LoadPrinter(printer, false);
  if (record == nullptr) {
    info.SetProblem("the printer's driver cannot be read");
    return false;
  }
  const WString driver = record->pDriverName;
  WString model;
  // 32 characters are only the first try. "OT MultiOffice 4500" has 19 and fits; a name of 59 is
  // read again with 64.
  const ReadResult read = ReadKey(path, kHeader, kModelName, 32, model);
  if (read != ReadResult::Read) {
    info.SetProblem(FileOf(info) + ", [Header] \"Model Name\": " +
                    (read == ReadResult::Absent ? "missing" : "the value cannot be read whole"));
    return false;
  }
  // The comparison is exact, so a name that differs only in case is another driver.
  if (model != driver) {
    info.SetProblem(FileOf(info) + ", [Header] \"Model Name\": the file is of the driver " + Quoted(model) +
                    ", this printer's driver is " + Quoted(driver));
    return false;
  }
  return true;
}

void ParseProfileSection(const WCHAR* buffer, size_t length, FavoriteFilePairs& pairs) {
  // The length counts the closing zero, and the bound is tested before each character is read, so
  // a buffer without a final empty line ends at its length. An empty line ends the list earlier.
  size_t start = 0;
  while (start < length && buffer[start] != 0) {
    size_t end = start;
    while (end < length && buffer[end] != 0) ++end;
    const WString line(buffer + start, end - start);
    const size_t equals = line.find(W('='));
    // Pairs found before this line are kept, and the lines after it are not looked at.
    if (equals == WString::npos) return;
    pairs.emplace_back(WideToUtf8(line.substr(0, equals)), line.substr(equals + 1));
    start = end + 1;
  }
}

bool ReadFavoriteFile(CFavoriteINIFileInfo& info, CFavoriteEntry& entry) {
  info.SetProblem({});
  const WString& path = info.GetPath();
  IDataMgr* dataMgr = info.GetDataMgr();
  bool limited = false;
  // Unlike the header check, this step needs a data manager that is not null, since NameLimit uses
  // it at once. It does not rely on the header check having passed.
  const UINT limit = NameLimit(dataMgr, limited);
  WString hexName;
  // Each character of the name takes four digits, and ReadKey wants room for two characters beyond
  // the text. A limit of 63 gives 254, which just holds the 252 digits of the longest name; a
  // longer one is still read whole by doubling.
  const ReadResult nameRead = ReadKey(path, kHeader, kSelName, limited ? 4 * limit + 2 : 256, hexName);
  if (nameRead != ReadResult::Read) {
    info.SetProblem(FileOf(info) + ", [Header] \"Sel Name\": " +
                    (nameRead == ReadResult::Absent ? "missing" : "the value cannot be read whole"));
    return false;
  }
  if (!IsWholeHexText(hexName)) {
    info.SetProblem(FileOf(info) + ", [Header] \"Sel Name\": " + kNotHexText);
    return false;
  }
  WString name = HexToWide(hexName);
  // A name its key cannot hold is no name of a saved setting: the file was
  // made or changed elsewhere, and is refused rather than cut.
  if (const std::string problem = HexKeyNameProblem(name); !problem.empty()) {
    info.SetProblem(FileOf(info) + ", [Header] \"Sel Name\": the name cannot be kept: " + problem);
    return false;
  }
  // Runs last, on a name already known to be well formed, and only when the driver gives a limit.
  // The code page is needed because the limit is applied as a byte length.
  if (limited) TruncateToByteLength(name, GetDeviceCodePage(dataMgr->GetDeviceModelMgr()), static_cast<int>(limit));

  WString list;
  const ReadResult namesRead = ReadList(
      [&](WCHAR* buffer, DWORD size) { return GetPrivateProfileSectionNamesW(buffer, size, path.c_str()); }, 2048, list);
  if (namesRead != ReadResult::Read) {
    info.SetProblem(FileOf(info) + (namesRead == ReadResult::Absent ? " has no sections" : ": too many sections"));
    return false;
  }
  const std::vector<WString> sections = SplitList(list);
  std::list<std::string> features;
  GetFeatureNameList(*dataMgr, features);
  // The two extra sections are Header and Sel Comment: a driver of 40 features allows 42. This
  // bounds the number of section reads below.
  if (sections.size() > features.size() + 2) {
    info.SetProblem(FileOf(info) + " has more sections than this driver has features");
    return false;
  }
  // The work is done on a copy, so a refusal at any later section leaves the caller's entry
  // unchanged. Values the entry already had stay unless the file names the same feature.
  CFavoriteEntry read = entry;
  read.name = read.keyName = name;
  for (const WString& section : sections) {
    if (section == kHeader) continue;
    WString lines;
    const ReadResult linesRead = ReadList(
        [&](WCHAR* buffer, DWORD size) { return GetPrivateProfileSectionW(section.c_str(), buffer, size, path.c_str()); },
        2048, lines);
    FavoriteFilePairs pairs;
    // The added one takes in the zero that c_str puts after the text.
    if (linesRead == ReadResult::Read) ParseProfileSection(lines.c_str(), lines.size() + 1, pairs);
    // This catches a section that is empty or too long, and also one whose first line has no "=",
    // where the parser stops before finding a pair.
    if (pairs.empty()) {
      info.SetProblem(FileOf(info) + ", " + Section(section) + ": " +
                      (linesRead == ReadResult::TooLong ? "the section cannot be read whole" : "no value"));
      return false;
    }
    if (section == kSelComment) {
      // The lines are all checked before one is converted, so HexToWide gets only whole groups of
      // four digits.
      for (const auto& pair : pairs) {
        if (!IsWholeHexText(pair.second)) {
          info.SetProblem(FileOf(info) + ", " + Section(section) + " \"" + pair.first + "\": " + kNotHexText);
          return false;
        }
      }
      WString comment;
      // The lines are joined in the order of the file; their key names are not looked at. CRLF
      // stands between lines only, so 0068 followed by an empty line gives "h\r\n".
      for (size_t i = 0; i < pairs.size(); ++i) comment += (i == 0 ? WString() : W("\r\n")) + HexToWide(pairs[i].second);
      read.comment = comment;
    } else {
      // Only the first pair counts, whatever its key is called, and further keys are ignored. The
      // feature name is not checked here; RefuseForeignValues does that.
      read.values[WideToUtf8(section)] = pairs.front().second;
    }
  }
  entry = std::move(read);
  return true;
}

std::vector<std::string> RefuseForeignValues(IDataMgr* dataMgr, CUICmd_Favorite& command, CFavoriteEntry& entry) {
  std::vector<std::string> refused;
  const std::vector<std::string>& saved = command.GetSavedFeatureList();
  // False when the attribute is missing or has no value; the rule that asked for it then does not
  // apply and the chain goes on to the next.
  const auto firstValue = [&](const std::string& feature, const char* attribute, std::string& value) {
    std::vector<std::string> values;
    if (FAILED(dataMgr->GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) return false;
    value = values.front();
    return true;
  };
  for (auto it = entry.values.begin(); it != entry.values.end();) {
    const std::string& feature = it->first;
    const WString& value = it->second;
    std::string reason;
    std::string inputType;
    std::string maxLength;
    UINT32 limit = 0;
    // The first rule that applies decides alone, so the order matters: a secret is refused before
    // the saved list is asked, and a byte value is judged by its size and not by its options or
    // text length. A value that no rule applies to is kept.
    if (command.IsPasswordFeature(feature)) {
      reason = "a secret is never taken from a file";
    } else if (std::find(saved.begin(), saved.end(), feature) == saved.end()) {
      reason = "not a setting a saved setting holds";
    } else if (command.IsByteData(feature)) {
      reason = ByteValueProblem(WideToUtf8(value), command.ByteDataSize(feature));
    } else if (firstValue(feature, "*InputType:", inputType) && inputType == "PickOne") {
      if (!IsOptionOf(dataMgr, feature, WideToUtf8(value)))
        reason = "the driver has no option \"" + WideToUtf8(value) + "\"";
    } else if (firstValue(feature, "*MaxLength:", maxLength) && ParseDecimalUInt(maxLength.c_str(), &limit) &&
               value.size() > limit) {
      reason = "longer than " + maxLength + " characters";
    }
    if (reason.empty()) {
      ++it;
      continue;
    }
    // The reason is stored before the erase, because feature refers to the key inside the element
    // being removed. erase returns the next element, so the loop does not advance on its own here.
    refused.push_back("\"" + feature + "\": " + reason);
    it = entry.values.erase(it);
  }
  return refused;
}

bool CoreKeywordOf(IDataMgr* dataMgr, const std::string& feature, const std::string& value, std::string& coreFeature,
                   std::string& coreOption) {
  const char* const attribute = KeywordMapAttribute(dataMgr);
  std::vector<std::string> bound;
  // A feature without a core feature in its map is not held by the core, so its options need not
  // be searched.
  if (FAILED(dataMgr->GetFeatureAttributeValues(feature, attribute, bound)) || bound.empty() || bound.front().empty())
    return false;
  std::list<std::string> options;
  GetOptionNameList(*dataMgr, feature, options, 0);
  for (const std::string& option : options) {
    std::vector<std::string> keywords;
    // An option that maps to no keyword is passed over, even if its name equals the value.
    if (FAILED(dataMgr->GetOptionAttributeValues(feature, option, attribute, keywords)) || keywords.empty()) continue;
    // Either spelling matches: with DPI600 mapped to 600dpi, both "DPI600" and "600dpi" give the
    // core option 600dpi. The first match in list order wins, and without one the two outputs stay
    // as they were.
    if (option == value || keywords.front() == value) {
      coreFeature = bound.front();
      coreOption = keywords.front();
      return true;
    }
  }
  return false;
}

bool CFavoriteFromFile::GetValue(const std::string& feature, WString& value) {
  const auto it = m_entry.values.find(feature);
  if (it == m_entry.values.end()) {
    // Cleared so that a caller which reuses one variable does not see the previous feature's
    // value.
    value.clear();
    return false;
  }
  value = it->second;
  return true;
}

// Erasing a feature the entry does not hold changes nothing.
void CFavoriteFromFile::EraseValue(const std::string& feature) { m_entry.values.erase(feature); }

FavoriteValueReader CFavoriteFromFile::Reader() {
  // The reader holds a pointer to this object and no copy of its values: it must not outlive the
  // object, and it sees later erasures.
  return [this](const std::string& feature, WString& value) { return GetValue(feature, value); };
}

}  // namespace Otpf
