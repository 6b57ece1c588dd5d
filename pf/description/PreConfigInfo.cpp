/*
 * Turns one section of a ".cfg" file into three tables keyed by description feature, and those
 * tables into description text. Load, run by both constructors, reads the section, puts the
 * entries of switched-on switches ahead of the ordinary lines and passes each line to ParseLine.
 * ParseLine maps the name and the value through the constant tables below and keeps the first
 * entry for each feature and table. The queries and CreateDxdText only read the finished tables;
 * CreateDxdFile puts the text into a temporary file that is removed again unless it was written
 * whole.
 */
#include "pf/description/PreConfigInfo.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "pf/common/DriverInfo.h"
#include "pf/common/OtFile.h"
#include "pf/common/TextHelpers.h"

namespace Otpf {

namespace {

// Value words, searched in this order; a value that equals a word (without
// regard to case) stands for its digit string.
constexpr PreConfigMapping kValueWords[] = {
    {"on", "1"},
    {"true", "1"},
    {"off", "0"},
    {"false", "0"},
    {"auto_color", "0"},
    {"gray", "1"},
    {"color", "2"},
    {"hide", "0"},
    {"dimout", "1"},
    {"show", "2"},
    {"normal_print", "0"},
    {"secure_print", "1"},
    {"sample_print", "2"},
    {"box_print", "3"},
    {"delay_print", "4"},
    {"dfax_print", "5"},
    {"use_setting", "0"},
    {"start_page", "1"},
    {"none", "2"},
    {"none_duplex", "0"},
    {"duplex_long", "1"},
    {"duplex_short", "2"},
    {"ab13in_series", "0"},
    {"ab_series", "1"},
    {"ab8k16k_series", "2"},
    {"ab13in14in_series", "3"},
    {"inch_series", "4"},
    {"trad", "0"},
    {"simp", "1"},
    {"LightFinisher", "1"},
    {"FinisherA", "10"},
    {"FinisherB", "2"},
    {"FinisherC", "3"},
    {"FinisherD", "4"},
    {"FinisherC_Booklet", "5"},
    {"FinisherD_CZFold", "6"},
    {"FinisherSB", "7"},
    {"option0", "0"},
    {"option1", "1"},
    {"option2", "2"},
    {"option3", "3"},
    {"option4", "4"},
    {"option5", "5"},
    {"option6", "6"},
    {"option7", "7"},
    {"option8", "8"},
    {"option9", "9"},
    {"hole_none", "0"},
    {"hole2", "1"},
    {"hole2or4", "2"},
    {"hole3", "3"},
    {"hole2or3", "4"},
    {"tray1", "0"},
    {"tray2", "1"},
    {"tray3", "2"},
    {"tray4", "3"},
    {"tray4hc", "4"},
    {"hcf_none", "0"},
    {"hcf1", "1"},
    {"hcf2", "2"},
    {"hcf1a3", "3"},
    {"hcf2a3", "4"},
};
// Pins the number of rows: a word added or removed by accident stops the build until the count is
// changed with it.
static_assert(std::size(kValueWords) == 62);

// Options of the features, by digit.
constexpr PreConfigMapping kOnOff[] = {{"0", "False"}, {"1", "True"}};
// Takes the same digits as kOnOff but yields other option words. The words go into the description
// text as they stand, so the two tables are not interchangeable.
constexpr PreConfigMapping kSwitch[] = {{"0", "Off"}, {"1", "On"}};
// Rows match digits, not option names: "secure_print" becomes "1" through kValueWords and then
// "SecurePrint", while "SecurePrint" written in the file matches nothing and the line is dropped.
constexpr PreConfigMapping kJobType[] = {{"0", "NormalPrint"}, {"1", "SecurePrint"},   {"2", "SamplePrint"},
                                         {"3", "SaveToMailBox"}, {"4", "DelayedPrint"}, {"5", "Fax"}};
constexpr PreConfigMapping kBannerSheet[] = {{"0", "Printer"}, {"1", "StartPage"}, {"2", "None"}};
constexpr PreConfigMapping kColorMode[] = {{"0", "Auto"}, {"1", "Gray"}, {"2", "Color"}};
// The value words are shared by all features, so "none" arrives here as "2" and selects
// DuplexShortEdge; "none_duplex" is the word that gives "0" and so None.
constexpr PreConfigMapping kDuplex[] = {{"0", "None"}, {"1", "DuplexLongEdge"}, {"2", "DuplexShortEdge"}};
constexpr PreConfigMapping kBanner[] = {{"0", "Off"}, {"1", "PrintedCovers"}, {"2", "BlankCovers"}};
constexpr PreConfigMapping kFontSubst[] = {
    {"0", "UseTrueTypeFontReplacePrinterFont"}, {"1", "UseTrueTypeFont"}, {"2", "UsePrinterFont"}};
constexpr PreConfigMapping kAccountMode[] = {{"0", "Administrator"}, {"1", "User"}};
constexpr PreConfigMapping kHcfTray[] = {{"0", "None"}, {"1", "HCF1"}, {"2", "HCF2"}, {"3", "HCF1A3"}, {"4", "HCF2A3"}};
constexpr PreConfigMapping kPunchHole[] = {
    {"0", "None"}, {"1", "2_Holes"}, {"2", "2_4_Holes"}, {"3", "3_Holes"}, {"4", "2_3_Holes"}};
// Reached from the series words: "ab13in_series" gives "0" and so Legal13, "inch_series" gives "4"
// and so Inch.
constexpr PreConfigMapping kPaperSetting[] = {
    {"0", "Legal13"}, {"1", "Mm"}, {"2", "Kai"}, {"3", "Legal"}, {"4", "Inch"}};
constexpr PreConfigMapping kSwitchPaperSize[] = {{"0", "Taiwan"}, {"1", "GCO"}};
constexpr PreConfigMapping kTrayComposition[] = {
    {"0", "1Tray"}, {"1", "2Tray"}, {"2", "3Tray"}, {"3", "4Tray"}, {"4", "4TrayHC"}};
// Digit strings are compared whole, so "10" does not match the row for "1" and the row order does
// not matter: "FinisherA" gives "10" and then AFinisher.
constexpr PreConfigMapping kFinisher[] = {{"0", "None"},      {"1", "Light"},     {"10", "AFinisher"},
                                          {"2", "BFinisher"}, {"3", "CFinisher"}, {"4", "DFinisher"},
                                          {"5", "CFinisherBooklet"}, {"6", "DFinisherFold"}, {"7", "SBFinisher"}};
// Used for the display mode of every feature in place of its own options. The words are stored in
// capitals, which the exact comparison in IsPreConfigDisplayShown relies on.
constexpr PreConfigMapping kDisplay[] = {{"0", "HIDE"}, {"1", "DIMOUT"}, {"2", "SHOW"}};

// A pre-configuration name, the description feature it sets and the options
// of that feature by digit (none: the value is a memory size in MB).
struct PreConfigName {
  // Compared without regard to case with the part of a line before the dot.
  const char* name;
  // The key in all three tables and the name written into the description text; it can differ from
  // the file's name, as with ColorMode and OutputColor.
  const char* feature;
  // Views one of the static arrays above, so it stays valid for the whole run of the program.
  std::span<const PreConfigMapping> options;
};

// The order of the rows does not show in the output, because the tables filled from them are
// sorted by feature.
constexpr PreConfigName kNames[] = {
    {"JobType", "JobType", kJobType},
    {"Option_HardDisk", "HardDisk", kOnOff},
    {"BannerSheet", "BannerSheet", kBannerSheet},
    {"ColorMode", "OutputColor", kColorMode},
    {"Option_Duplex", "DuplexOption", kOnOff},
    {"Duplex", "Duplex", kDuplex},
    {"Banner", "CoverType", kBanner},
    {"Fonttype", "UseTrueTypeFontReplaceBitmapFont", kSwitch},
    {"Font_subst", "TrueTypeFont", kFontSubst},
    {"AccountMode", "AccountMode", kAccountMode},
    {"Popup_admin", "AccountPopup_Admin", kSwitch},
    {"Popup_user", "AccountPopup_User", kSwitch},
    {"Option_HiCapacityTray", "HCFTray", kHcfTray},
    {"Option_SideTray", "SideOutputTray", kOnOff},
    {"Option_FoldedPaperTray", "TriFoldOutputTray", kOnOff},
    {"Option_BookletTray", "BookletTray", kOnOff},
    {"Option_Interposer", "SeparatorsCoversTray", kOnOff},
    {"Punch_Hole", "HolePunchingSettings", kPunchHole},
    {"Option_OCT", "OffsetCatchTray", kOnOff},
    {"Option_MemorySelect", "InstalledMemory", {}},
    {"Option_MailBox", "MailboxTray", kOnOff},
    {"Option_FaxKit", "FaxKit2", kOnOff},
    {"Paper_Setting", "RegionalPaperSetting", kPaperSetting},
    {"Paper_Switch_8K16K", "SwitchPaperSize", kSwitchPaperSize},
    {"Option_Glossy", "SpeedModeSetting", kOnOff},
    {"Option_Exit2", "InnerOutputTray", kOnOff},
    {"Option_PBExp", "PhonebookExpansion", kOnOff},
    {"Option_Intray", "TrayComposition", kTrayComposition},
    {"Option_Finisher", "Finisher", kFinisher},
    {"Option_HCS", "Stacker", kOnOff},
    {"Option_GBCPuncher", "CoilPunch", kOnOff},
    {"Option_TrimmerSquareFold", "TrimmerSquareFold", kOnOff},
    {"Option_EnvelopeTray", "EnvelopeTraySetting", kOnOff},
    {"IndependentScaling", "IndependentScaling", kSwitch},
    {"ImageableAreaSetting", "ImageableAreaSetting", kSwitch},
};
static_assert(std::size(kNames) == 35);

// A switch that is on stands for these entries, in this order.
struct PreConfigSwitch {
  const char* name;
  // Written like lines of the file, since Load passes them through ParseLine just as it does the
  // ordinary ones.
  std::span<const char* const> entries;
};

// Ends up as JobType with DIMOUT and SecurePrint, and HardDisk with DIMOUT and True.
constexpr const char* kSecurePrint[] = {"JobType.display=dimout", "JobType.enforced=secure_print",
                                        "Option_HardDisk.display=dimout", "Option_HardDisk.enforced=on"};
constexpr const char* kMonoColorPrint[] = {"ColorMode.display=dimout", "ColorMode.enforced=gray"};
// A plain digit is no value word and passes through unchanged, so "1" selects StartPage.
constexpr const char* kBannerPrint[] = {"BannerSheet.display=dimout", "BannerSheet.enforced=1"};
constexpr const char* kDuplexLong[] = {"Duplex.display=dimout", "Duplex.enforced=1", "Option_Duplex.display=dimout",
                                       "Option_Duplex.enforced=on"};
constexpr const char* kDuplexShort[] = {"Duplex.display=dimout", "Duplex.enforced=2", "Option_Duplex.display=dimout",
                                        "Option_Duplex.enforced=on"};

// If both duplex switches are on, the one that stands first in the file decides, because its
// entries reach ParseLine first.
constexpr PreConfigSwitch kSwitches[] = {
    {"SECURE_PRINT", kSecurePrint},          {"MONOCOLOR_PRINT", kMonoColorPrint}, {"BANNER_PRINT", kBannerPrint},
    {"DUPLEX_PRINT_LONG", kDuplexLong},      {"DUPLEX_PRINT_SHORT", kDuplexShort},
};

constexpr char kDefaultSection[] = "DEFAULT";

// The section of a driver: its name with blanks, "/" and "-" as "_".
std::string SectionNameOf(const WString& driverName) {
  // The replaced characters are plain ASCII, which never occurs inside a multi-byte UTF-8
  // sequence, so working byte by byte cannot damage other letters.
  std::string name = WideToUtf8(driverName);
  std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '/' || c == '-'; }, '_');
  return name;
}

constexpr DWORD kTempPathBuffer = 260;

// Both sides are converted, so the tables may hold mixed-case words such as "LightFinisher".
bool EqualsNoCase(const std::string& a, const char* b) {
  const std::string upperA = ToUpperAscii(a);
  return upperA == ToUpperAscii(b);
}

bool IsAllDigits(const std::string& text) {
  // The empty text needs its own test, because all_of is true for an empty range and "MB" alone
  // would become a memory size.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads one section with the wide profile reader, as UTF-8 lines.
std::vector<std::string> ReadSection(const WString& path, const WString& section, DWORD fileSize) {
  // The file holds at most fileSize characters, so a buffer of that many
  // (and the two closing zeros) takes the whole section.
  const DWORD capacity = fileSize + 2;
  // The array starts out filled with zeros, so even an untouched buffer reads as an empty string.
  auto buffer = std::make_unique<WCHAR[]>(capacity);
  const DWORD length = GetPrivateProfileSectionW(section.c_str(), buffer.get(), capacity, path.c_str());
  std::vector<std::string> lines;
  // The section arrives as zero-terminated strings in a row: for "A=1" and "B=2" the position goes
  // 0, 4, 8 and the loop ends.
  for (DWORD pos = 0; pos < length;) {
    WString line(buffer.get() + pos);
    if (line.empty()) break;
    // The extra one steps over the closing zero; without it the next string would look empty and
    // end the loop after the first line.
    pos += static_cast<DWORD>(line.size()) + 1;
    lines.push_back(WideToUtf8(line));
  }
  return lines;
}

// Deletes a temporary file unless it was handed out.
class CTempFileGuard {
 public:
  explicit CTempFileGuard(WString path) : m_path(std::move(path)) {}
  // Keeps the last error of the step that failed for the caller.
  ~CTempFileGuard() {
    if (m_path.empty()) return;
    // Read before DeleteFileW, which may set an error of its own.
    const DWORD error = GetLastError();
    DeleteFileW(m_path.c_str());
    SetLastError(error);
  }
  // A copy would delete the same file a second time, or delete one that was already handed out.
  CTempFileGuard(const CTempFileGuard&) = delete;
  CTempFileGuard& operator=(const CTempFileGuard&) = delete;
  // Leaves the member empty for certain, which is the sign to the destructor that nothing is to be
  // deleted.
  WString Release() { return std::exchange(m_path, WString()); }

 private:
  WString m_path;
};

}  // namespace

// Stops at the first match and does not look up the result again. ParseLine therefore calls it
// twice: once to turn a word into a digit, once to turn the digit into an option.
bool MapPreConfigName(std::string& text, std::span<const PreConfigMapping> table) {
  for (const PreConfigMapping& row : table) {
    if (EqualsNoCase(text, row.from)) {
      text = row.to;
      return true;
    }
  }
  return false;
}

CPreConfigInfo::CPreConfigInfo(HANDLE printer) : m_printer(printer) { Load(nullptr); }

// The pointer is never null here, so an empty path loads nothing instead of falling back to the
// driver's own file.
CPreConfigInfo::CPreConfigInfo(HANDLE printer, const WString& path) : m_printer(printer) { Load(&path); }

CPreConfigInfo::~CPreConfigInfo() = default;

// Computes the name from the printer again, so it gives the driver's own section even when Load
// took its lines from DEFAULT.
std::string GetPreConfigSectionName(const CPreConfigInfo& info) {
  return SectionNameOf(GetPrinterDriverName(info.GetPrinter()));
}

bool IsPreConfigDisplayShown(const CPreConfigInfo& info, const std::string& feature) {
  const auto it = info.GetDisplayTable().find(feature);
  // A feature without an entry counts as not shown, just like HIDE and DIMOUT.
  return it != info.GetDisplayTable().end() && it->second == "SHOW";
}

// Does not clear the tables: a further call adds entries only for features that have none yet in
// the table concerned.
void CPreConfigInfo::Load(const WString* path) {
  const WString file = path != nullptr ? *path : FindDependentFile(m_printer, W(".cfg"));
  if (file.empty()) return;
  const DWORD size = GetFileSizeOfPath(file.c_str());
  if (size == 0) return;

  // The section is read with the wide reader so that a path outside the
  // ANSI code page still opens; its lines are kept as UTF-8.
  const std::string section = SectionNameOf(GetPrinterDriverName(m_printer));
  std::vector<std::string> lines = ReadSection(file, Utf8ToWide(section), size);
  // The two sections are never merged. A single line in the driver's own section, even one that
  // ParseLine drops, keeps DEFAULT from being read.
  if (lines.empty()) lines = ReadSection(file, Utf8ToWide(kDefaultSection), size);
  if (lines.empty()) return;

  // Switches that are on come first, so that they win over ordinary lines
  // for the same feature and mode.
  std::vector<std::string> expanded;
  std::vector<std::string> ordinary;
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    const PreConfigSwitch* found = nullptr;
    if (equals != std::string::npos) {
      const std::string name = line.substr(0, equals);
      for (const PreConfigSwitch& candidate : kSwitches) {
        if (EqualsNoCase(name, candidate.name)) found = &candidate;
      }
    }
    // Lines without "=" land here as well and are dropped later by ParseLine.
    if (found == nullptr) {
      ordinary.push_back(line);
      continue;
    }
    // A switch is found only when there is an "=", so the position is valid here.
    const std::string value = line.substr(equals + 1);
    // The value words are not consulted here: a switch is on for "on" or "1" only, and with any
    // other value its line is dropped.
    if (EqualsNoCase(value, "on") || EqualsNoCase(value, "1")) {
      expanded.insert(expanded.end(), found->entries.begin(), found->entries.end());
    }
  }
  expanded.insert(expanded.end(), ordinary.begin(), ordinary.end());
  for (const std::string& line : expanded) ParseLine(line);
}

// Expects name.mode=value. "Duplex.default=duplex_long" splits into three parts, the value becomes
// "1" and then "DuplexLongEdge", and m_default receives it under "Duplex". A line that fails at
// any step is dropped without a message.
void CPreConfigInfo::ParseLine(const std::string& line) {
  const size_t dot = line.find('.');
  const size_t equals = line.find('=');
  // The dot must come before the "=", which also keeps the length of the mode below from wrapping
  // around; a dot inside the value does no harm.
  if (dot == std::string::npos || equals == std::string::npos || equals < dot) return;
  const std::string name = line.substr(0, dot);
  const std::string mode = line.substr(dot + 1, equals - dot - 1);
  std::string value = line.substr(equals + 1);
  // The result is ignored on purpose: a value that is no word, such as a digit, goes on as
  // written. This applies to memory sizes too, so "on" ends as "1MB".
  MapPreConfigName(value, kValueWords);

  const PreConfigName* row = nullptr;
  for (const PreConfigName& candidate : kNames) {
    if (EqualsNoCase(name, candidate.name)) {
      row = &candidate;
      break;
    }
  }
  if (row == nullptr) return;

  std::map<std::string, std::string>* table = nullptr;
  if (EqualsNoCase(mode, "enforced") || EqualsNoCase(mode, "default")) {
    table = EqualsNoCase(mode, "enforced") ? &m_enforced : &m_default;
    if (row->options.empty()) {
      // The value goes into description text as written: only a number is
      // taken, so that no line of the file can add statements of its own.
      if (!IsAllDigits(value)) return;
      value += "MB";
    } else if (!MapPreConfigName(value, row->options)) {
      // Nothing is stored, so a later valid line can still set this feature.
      return;
    }
  } else if (EqualsNoCase(mode, "display")) {
    table = &m_display;
    if (!MapPreConfigName(value, kDisplay)) return;
  } else {
    return;
  }
  table->emplace(row->feature, value);  // the first entry for a feature wins
}

// Takes the description's feature name in exact case: "OutputColor", not the file's "ColorMode".
bool CPreConfigInfo::GetEnforcedValue(const std::string& feature, std::string& value) const {
  const auto it = m_enforced.find(feature);
  if (it == m_enforced.end()) return false;
  value = it->second;
  return true;
}

// Looks at the default entries alone; an enforced option is not reported here, although
// CreateDxdText writes a default block for it too.
bool CPreConfigInfo::GetDefaultValue(const std::string& feature, std::string& value) const {
  const auto it = m_default.find(feature);
  if (it == m_default.end()) return false;
  value = it->second;
  return true;
}

// Writes display entries, then defaults, then enforced options, each sorted by feature. When a
// feature has both a default and an enforced option, the enforced block therefore comes later in
// the text.
std::string CPreConfigInfo::CreateDxdText() const {
  std::string text;
  auto defaultBlock = [&text](const std::string& feature, const std::string& option) {
    text += "*Feature: " + feature + "\n{\n*DefaultOption: " + option + "\n}\n";
  };
  for (const auto& [feature, word] : m_display) {
    text += "*ForcedConstraintsArray: PreConfig_" + feature + "_display_" + word + "\n{\n";
    text += "*Constraint: LIST(" + feature + ", " + word + ", NONE)\n}\n";
  }
  for (const auto& [feature, option] : m_default) defaultBlock(feature, option);
  for (const auto& [feature, option] : m_enforced) {
    // For example "Duplex.DuplexLongEdge", the option that all three silent changes below lead to.
    const std::string target = feature + "." + option;
    defaultBlock(feature, option);
    text += "*ForcedConstraintsArray: PreConfig_" + feature + "_enforced_" + option + "\n{\n";
    text += "*Constraint: LIST(" + feature + ".!" + option + ", SILENTCHANGE, " + target + ")\n";
    text += "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, " + target + ")\n";
    text += "*Constraint: LIST(Printing:START, SILENTCHANGE, " + target + ")\n}\n";
    // A second array, not a forced one, with the same condition as the first constraint above but
    // DIMOUT as its action and no target.
    text += "*ConstraintsArray: PreConfig_" + feature + "_dimout_" + option + "\n{\n";
    text += "*Constraint: LIST(" + feature + ".!" + option + ", DIMOUT, NONE)\n}\n";
  }
  return text;
}

bool CPreConfigInfo::CreateDxdFile(WString& path) {
  const std::string text = CreateDxdText();
  if (text.empty()) return false;

  WCHAR directory[kTempPathBuffer] = {};
  const DWORD length = GetTempPathW(kTempPathBuffer, directory);
  // A result as large as the buffer or larger is the size needed, not a length written, so the
  // folder is unusable then.
  if (length == 0 || length >= kTempPathBuffer) return false;
  WCHAR name[MAX_PATH] = {};
  // With 0 as the number, the call picks a free name and creates the file itself, which is why the
  // guard follows directly.
  if (GetTempFileNameW(directory, W("DXD"), 0, name) == 0) return false;
  // The file exists from here on; it goes again on every failure.
  CTempFileGuard guard(name);

  // Declared after the guard and so destroyed before it: the file object is gone by the time the
  // guard deletes the file.
  COtFile file;
  if (!file.Open(name, COtFile::modeWrite)) return false;
  const DWORD written = file.Write(text.data(), static_cast<DWORD>(text.size()));
  // Closed before the path is handed out or the guard deletes the file.
  file.Close();
  // Compared with the full size, so a short write fails, and so would a length cut down by the
  // cast.
  if (written != text.size()) return false;
  // The caller's string is set only here, so it keeps its old content on every failure.
  path = guard.Release();
  return true;
}

}  // namespace Otpf
