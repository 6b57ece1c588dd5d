/*
 * Parses the `settings` subcommand and carries it out on a printer's saved settings: listing,
 * showing, exporting, importing and removing go through the driver's favorites cache and command,
 * while save and load become a script of dialog steps. Parsing fills a request with a verb, a
 * UTF-16 name and a host file name, which the caller then passes on to the matching function. The
 * functions that look up a setting build a cache of their own over the caller's data manager, so
 * no selection is carried from one call to the next. Export and import exchange bytes with the
 * driver's reader and writer through a temporary staged file. Functions that can fail return false
 * and put the reason in `error`, with names and texts escaped for display.
 */
#include "tools/otprint/SavedSettings.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <algorithm>
#include <list>

#include <commctrl.h>
#include <ostream>

#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "tools/common/OutputFile.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/Settings.h"
#include "ui/settings/FavoriteDataCache.h"
#include "ui/settings/FavoriteFile.h"
#include "ui/settings/FavoriteTree.h"
#include "ui/tabs/DspTreeTab.h"
#include "ui/common/SystemUIInfo.h"

namespace otprint {
namespace {

std::string SettingText(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }
// Quotes a name for a message. The name is escaped before the quotes are added, so control
// characters in it do not reach the terminal raw.
std::string Shown(const WString& text) { return "\"" + VisibleText(SettingText(text)) + "\""; }

// The file in the machine root's temporary folder that the driver's own
// reader and writer work on: they take Windows paths, the user names a file
// of the host.
class StagedFile {
 public:
  // The process id keeps two runs at the same time apart: process 1234 works on
  // otprint-settings-1234.qvm. Two objects alive in one process would share the file, so a
  // function holds one at a time. The constructor removes a leftover of that name, because import
  // then creates the file as new.
  StagedFile() : m_path(pal::TempDirectory() + W("\\otprint-settings-") + Otpf::Utf8ToWide(std::to_string(::getpid())) + W(".qvm")) {
    m_host = pal::MapPath(m_path.c_str());
    Remove();
  }
  // Export and import have many early returns; the destructor clears the staged file on all of
  // them.
  ~StagedFile() { Remove(); }
  // Not copyable: two objects holding one path would both delete it, the first while the second
  // still needs the file.
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const WString& Path() const { return m_path; }
  // Empty when the Windows path could not be mapped to the host; export and import test for that
  // before they write.
  const std::string& Host() const { return m_host; }

 private:
  void Remove() {
    if (!m_host.empty()) std::remove(m_host.c_str());
  }
  WString m_path;
  std::string m_host;
};

// Reads at most `limit` bytes and still returns true when the file is longer, so a caller that
// must notice an oversized file passes one byte more than it accepts. An empty file gives empty
// `bytes` and true.
bool ReadHostBytes(const std::string& file, size_t limit, std::string& bytes, std::string& error) {
  const std::string refusal = ottools::InputRefusal(file);
  if (!refusal.empty()) {
    error = refusal;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "\"" + VisibleText(file) + "\" cannot be read";
    return false;
  }
  bytes.assign(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  // read() stops short on a file smaller than the limit; gcount() cuts the zero-filled buffer back
  // to what really arrived.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}

}  // namespace

// Expects the verb first, then the name, then the file. `request` is filled step by step, the verb
// before the name is checked, so it is only meaningful when the result is true.
bool ParseSavedSettingsWords(const std::vector<std::string>& words, SavedSettingsRequest& request, std::string& error) {
  struct Verb {
    const char* word;
    SavedSettingsVerb verb;
    size_t names;
    size_t files;
  };
  // The last two columns are how many names and files the verb takes. They drive the word count,
  // the wording of the error and which request fields are filled, so a new verb needs a row here
  // and a mention in the two messages below.
  constexpr Verb kVerbs[] = {{"list", SavedSettingsVerb::List, 0, 0},
                             {"show", SavedSettingsVerb::Show, 1, 0},
                             {"export", SavedSettingsVerb::Export, 1, 1},
                             {"import", SavedSettingsVerb::Import, 0, 1},
                             {"remove", SavedSettingsVerb::Remove, 1, 0},
                             {"save", SavedSettingsVerb::Save, 1, 0},
                             {"load", SavedSettingsVerb::Load, 1, 0}};
  if (words.empty()) {
    error = "settings needs list, show NAME, export NAME FILE, import FILE, remove NAME, save NAME or load NAME";
    return false;
  }
  const Verb* found = nullptr;
  for (const Verb& verb : kVerbs)
    if (words.front() == verb.word) found = &verb;
  if (found == nullptr) {
    error = "settings knows list, show, export, import, remove, save and load, not \"" + VisibleText(words.front()) +
            "\"";
    return false;
  }
  // For `export Mine out.qvm` this asks for 1 + 1 + 1 = 3 words. The exact count is what lets the
  // code below read words[1] as the name and words.back() as the file.
  if (words.size() != 1 + found->names + found->files) {
    error = std::string("settings ") + found->word + " takes " +
            (found->names + found->files == 0 ? std::string("nothing more")
             : found->files == 0             ? std::string("a name")
             : found->names == 0             ? std::string("a file")
                                             : std::string("a name and a file"));
    return false;
  }
  request.verb = found->verb;
  if (found->names != 0) {
    bool invalid = false;
    request.name = pal::utf::ToUtf16(std::string_view(words[1]), &invalid);
    if (invalid || request.name.empty()) {
      error = "the saved setting's name is not valid UTF-8 text";
      return false;
    }
  }
  if (found->files != 0) {
    request.file = words.back();
    if (request.file.empty()) {
      error = "settings " + std::string(found->word) + " needs a file name";
      return false;
    }
  }
  return true;
}

// Builds the steps as the `properties` script takes them; a verb other than Save is treated as a
// load. Saving "Mine" from the tab without PostScript gives tab:Paper/Output, Save...=click,
// Name=type:Mine, ok, ok. `door` matters only for saving, and `comment` only for saving outside
// PostScript.
std::vector<std::string> SavedSettingsDialogActions(const SavedSettingsRequest& request, bool postScript,
                                                    const std::string* comment, SavedSettingsDoor door) {
  const std::string name = SettingText(request.name);
  std::vector<std::string> actions;
  if (request.verb == SavedSettingsVerb::Save) {
    // The name is typed, never picked: the PostScript core's dialog saves
    // only a typed name, and asks before it saves over one it lists.
    if (door == SavedSettingsDoor::Tree) {
      actions.push_back("Advanced/Advanced Document Settings/Details/Saved settings: Save...");
    } else {
      actions.insert(actions.end(), {"tab:Paper/Output", "Save...=click"});
    }
    if (postScript) {
      actions.push_back("Saved setting=type:" + name);
    } else {
      actions.push_back("Name=type:" + name);
      // A null comment leaves the box alone, whereas an empty one is still entered and so sets the
      // box to nothing.
      if (comment != nullptr) actions.push_back("Comment=" + *comment);
    }
  } else if (postScript) {
    actions.insert(actions.end(), {"tab:Paper/Output", "Load...=click", "Saved setting=" + name});
  } else {
    // The tab's list applies the setting chosen in it.
    actions.insert(actions.end(), {"tab:Paper/Output", "Saved settings=" + name, "ok"});
    // Choosing from the tab's list opens no dialog of its own, so the single ok for the sheet is
    // already there and the pair below must not be added.
    return actions;
  }
  // The first ok closes the save or load dialog, the second the sheet beneath it.
  actions.insert(actions.end(), {"ok", "ok"});
  return actions;
}

// Looks for a place in the document sheet from which a setting can be saved. A control on a tab
// wins over the Details tree, whichever comes first in the layout.
SavedSettingsDoor FindSavedSettingsDoor(Otpf::IDataMgr& dataMgr) {
  constexpr char kSave[] = "SaveSetting";
  std::list<std::string> tabs;
  if (!dataMgr.EnumTabs("DOCPROP", tabs)) return SavedSettingsDoor::None;
  bool tree = false;
  for (const std::string& tab : tabs) {
    std::list<std::string> items;
    if (!dataMgr.EnumLayout(tab, items, true)) continue;
    for (const std::string& item : items) {
      std::string feature;
      if (dataMgr.GetFeature(item, feature) && feature == kSave) return SavedSettingsDoor::Tab;
      // Only remembered, not returned: a later item or tab may still hold the Save control itself.
      tree = tree || Otpf::HoldsDetailsNode(dataMgr, item);
    }
  }
  // The tree's features are collected only when some tab really holds the Details node; without
  // one a listed Save row could not be reached.
  if (!tree) return SavedSettingsDoor::None;
  // The Save row, when the tree lists it.
  const std::vector<std::string> listed = Otpf::DetailsTreeFeatures(dataMgr, Otui::kSheetKindDocument);
  return std::find(listed.begin(), listed.end(), kSave) != listed.end() ? SavedSettingsDoor::Tree
                                                                         : SavedSettingsDoor::None;
}

// Accepts one line of UTF-8 with at most one line break at its end. `comment` is assigned only
// after all checks, so a refused file leaves it as it was; an empty file gives an empty comment.
bool ReadCommentFile(const std::string& path, std::string& comment, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the comment file \"" + VisibleText(path) + "\" cannot be read";
    return false;
  }
  // A comment is short; a larger file is refused unread.
  constexpr std::streamsize kLimit = 64 * 1024;
  // One byte beyond the limit is enough to tell: a file of 65536 bytes passes, one of 65537 fills
  // the buffer and is refused.
  std::string text(static_cast<size_t>(kLimit) + 1, '\0');
  in.read(text.data(), kLimit + 1);
  text.resize(static_cast<size_t>(in.gcount()));
  if (static_cast<std::streamsize>(text.size()) > kLimit) {
    error = "the comment file \"" + VisibleText(path) + "\" is too large for a comment";
    return false;
  }
  // Strips one ending, LF or CRLF: "note\r\n" becomes "note", while "note\n\n" keeps a break and
  // is refused below. LF has to go first, or the CR before it would not be last.
  if (text.size() >= 1 && text.back() == '\n') text.pop_back();
  if (text.size() >= 1 && text.back() == '\r') text.pop_back();
  if (text.find_first_of("\r\n") != std::string::npos) {
    error = "the comment file \"" + VisibleText(path) + "\" holds more than one line; the comment box takes one";
    return false;
  }
  bool invalid = false;
  // Converted only for the `invalid` flag; the result is dropped and the comment stays UTF-8. NUL
  // is valid UTF-8, hence the separate test for it.
  pal::utf::ToUtf16(std::string_view(text), &invalid);
  if (invalid || text.find('\0') != std::string::npos) {
    error = "the comment file \"" + VisibleText(path) + "\" is not UTF-8 text";
    return false;
  }
  comment = text;
  return true;
}

// Writes the entries in the cache's order. JSON carries the comment with its line breaks; only the
// text form flattens them.
void WriteSavedSettingsList(Otpf::IDataMgr& dataMgr, bool json, std::ostream& out) {
  Otpf::CFavoriteDataCache cache(&dataMgr);
  if (json) out << "[";
  bool first = true;
  for (const auto& entry : cache.Entries()) {
    const bool predefined = cache.Command().IsInList(entry->name);
    if (json) {
      out << (first ? "\n" : ",\n") << "  {\"name\": " << JsonString(SettingText(entry->keyName))
          << ", \"comment\": " << JsonString(SettingText(entry->comment))
          << ", \"kind\": " << (predefined ? "\"predefined\"" : "\"yours\"") << "}";
    } else {
      // A comment of several lines is shown on one, its breaks as " / ".
      WString comment = entry->comment;
      // The search resumes three characters on, just past the inserted " / ": in "a\r\nb" the
      // break at 1 gives "a / b" and the next search starts at 4.
      for (size_t at = comment.find(W("\r\n")); at != WString::npos; at = comment.find(W("\r\n"), at + 3))
        comment.replace(at, 2, W(" / "));
      out << Shown(entry->keyName) << "  " << (predefined ? "predefined" : "yours");
      if (!comment.empty()) out << "  " << VisibleText(SettingText(comment));
      out << "\n";
    }
    first = false;
  }
  // With no entry `first` is still true and the output is "[]"; otherwise the bracket closes on a
  // line of its own.
  if (json) out << (first ? "]\n" : "\n]\n");
}

DWORD UnreadableSavedSettings(Otpf::IDataMgr& dataMgr) {
  Otpf::CUICmd_Favorite command(&dataMgr);
  return command.CountUnreadable();
}

// Lets the driver's own tree control fill a hidden window for the setting and then reads the rows
// back, so the text follows what the dialog would show.
bool ShowSavedSetting(Otpf::IDataMgr& dataMgr, const WString& name, std::ostream& out, std::string& error) {
  Otpf::CFavoriteDataCache cache(&dataMgr);
  if (!cache.Contains(name)) {
    error = "there is no saved setting " + Shown(name);
    return false;
  }
  // The tree is handed this cache, so the setting must be the current one before the tree is
  // filled.
  cache.SetCurrentIndex(cache.IndexOf(name));
  // The dialog's tree, on a window of its own that nobody sees.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  HWND dialog = CreateWindowExW(0, W("Static"), W(""), WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND treeWindow = CreateWindowExW(0, WC_TREEVIEWW, W(""), WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, dialog, nullptr,
                                    nullptr, nullptr);
  if (dialog == nullptr || treeWindow == nullptr) {
    if (dialog != nullptr) DestroyWindow(dialog);
    error = "the details of the saved setting " + Shown(name) + " cannot be shown: no tree view";
    return false;
  }
  {
    Otui::CSystemUIInfo info(nullptr, nullptr, nullptr, Otui::kSheetKindDocument);
    Otpf::CTreeView_Favorite tree(&info, &dataMgr, dialog, "TV_D048_FavoriteTreeView", 3, &cache);
    tree.SetTreeWnd(treeWindow);
    if (tree.Create(nullptr)) tree.Init();
    std::vector<Otpf::TreeViewLine> lines;
    Otpf::ReadTreeViewLines(treeWindow, lines);
    // Two blanks per level, then "- " for an open branch, "+ " for a closed one and two blanks for
    // a leaf; a leaf at depth 1 therefore starts after four blanks.
    for (const Otpf::TreeViewLine& line : lines)
      out << std::string(static_cast<size_t>(line.depth) * 2, ' ') << (!line.branch ? "  " : line.open ? "- " : "+ ")
          << VisibleText(SettingText(line.text)) << "\n";
  }
  // Comes after the block above, so the tree object is gone before its window is. Destroying the
  // parent takes the tree window with it.
  DestroyWindow(dialog);
  return true;
}

// The user's file is written last, from bytes read back out of the staged file, so an unknown name
// or a failing writer ends the export before that write.
bool ExportSavedSetting(Otpf::IDataMgr& dataMgr, const WString& name, const std::string& file, std::string& error) {
  const std::string refusal = ottools::OutputRefusal(file);
  if (!refusal.empty()) {
    error = refusal;
    return false;
  }
  Otpf::CFavoriteDataCache cache(&dataMgr);
  if (!cache.Contains(name)) {
    error = "there is no saved setting " + Shown(name);
    return false;
  }
  cache.SetCurrentIndex(cache.IndexOf(name));
  Otpf::CFavoriteEntry entry;
  // The file carries the name the user asked for, both as the name and as the key name that import
  // reads by default.
  entry.name = entry.keyName = name;
  entry.comment = cache.Current()->comment;
  if (!cache.GetValues(entry.values)) {
    error = "the values of the saved setting " + Shown(name) + " cannot be read";
    return false;
  }
  StagedFile staged;
  Otpf::CFavoriteINIFileInfo info(staged.Path(), &dataMgr);
  if (staged.Host().empty() || !Otpf::WriteFavoriteFile(info, entry)) {
    error = "the saved setting " + Shown(name) + " cannot be exported: " + info.GetProblem();
    return false;
  }
  std::string bytes;
  if (!ReadHostBytes(staged.Host(), Otpf::kMaxFavoriteFileBytes * 4, bytes, error)) return false;
  return ottools::WriteOutputFile(file, bytes.data(), bytes.size(), true, error);
}

// Checks everything before storing anything: the file, the name, the room in the list, where a
// limit of 0 means none, and the values. Notes go to `said` as they arise, even if the import is
// refused afterwards; `imported` is set only on success.
bool ImportSavedSetting(Otpf::IDataMgr& dataMgr, const std::string& file, const ImportChoices& choices,
                        std::ostream& said, WString& imported, std::string& error) {
  std::string bytes;
  // One byte more than a file may hold tells the reader it is too large.
  if (!ReadHostBytes(file, Otpf::kMaxFavoriteFileBytes + 1, bytes, error)) return false;
  StagedFile staged;
  {
    // Made new (the name is freed first): never written through a link.
    const pal::FileDescriptor out(staged.Host().empty() ? -1 : pal::CreateNewFile(staged.Host(), 0600));
    // A partial write counts as failure, since the reader would otherwise judge a cut file.
    if (out.Get() < 0 || ::write(out.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      error = "\"" + VisibleText(file) + "\" cannot be read: the machine root's temporary folder cannot take it";
      return false;
    }
  }
  const auto refuse = [&](const std::string& problem) {
    // The staged file's name means nothing to the user: the reasons name
    // the file the user gave. They quote the file's own texts, which are
    // shown escaped.
    std::string reason = problem;
    const std::string stagedName = "\"" + SettingText(staged.Path()) + "\"";
    for (size_t at = reason.find(stagedName); at != std::string::npos; at = reason.find(stagedName, at + 1))
      reason.replace(at, stagedName.size(), "\"" + file + "\"");
    // Escaping comes after the replacement, because an escaped path might no longer match the
    // staged name searched for.
    error = VisibleText(reason);
    return false;
  };
  Otpf::CFavoriteINIFileInfo info(staged.Path(), &dataMgr);
  if (!Otpf::ReadFavoriteFileHeader(info)) return refuse("refused: " + info.GetProblem());
  Otpf::CFavoriteEntry entry;
  if (!Otpf::ReadFavoriteFile(info, entry)) return refuse("refused: " + info.GetProblem());

  Otpf::CFavoriteDataCache cache(&dataMgr);
  Otpf::CUICmd_Favorite& command = cache.Command();
  const WString name = choices.hasAs ? choices.asName : entry.keyName;
  // The advice to use --as is left out when the user already did.
  const char* const hint = choices.hasAs ? "" : "; give a free one with --as NAME";
  if (name.empty() || Otpf::IsBlankText(name)) return refuse(std::string("the saved setting needs a name") + hint);
  const std::string named = "\"" + SettingText(name) + "\"";
  if (const std::string problem = Otpf::HexKeyNameProblem(name); !problem.empty())
    return refuse((choices.hasAs ? "the name " + named : "the file's name " + named) + " cannot be kept: " + problem +
                  hint);
  // Besides avoiding a clash, this protects the cleanup at the end: a failed import removes the
  // entry of this name, which must not be one that existed before.
  if (command.HasEntry(name) || command.IsInList(name) || cache.Contains(name))
    return refuse("the name " + named + " is already used" + hint);
  std::vector<std::string> limits;
  UINT32 limit = 0;
  if (SUCCEEDED(dataMgr.GetFeatureAttributeValues("FavoriteNameEdit", "*MaxLength:", limits)) && !limits.empty() &&
      Otpf::ParseDecimalUInt(limits.front().c_str(), &limit)) {
    // The limit counts bytes in the device's code page, not characters. The cut is made on a copy
    // and only tells whether the name is too long; the name is never shortened.
    WString cut = name;
    if (Otpf::TruncateToByteLength(cut, Otpf::GetDeviceCodePage(dataMgr.GetDeviceModelMgr()), static_cast<int>(limit)))
      return refuse("the name " + named + " is longer than " + limits.front() + " bytes");
  }
  // The save dialog's limit: as many settings of the user's as the list
  // offers places.
  if (const size_t most = command.GetMostUserEntries(); most != 0 && command.CountUserEntries() >= most)
    return refuse("the list of saved settings is full (" + std::to_string(most) +
                  " of yours); remove one before importing another");
  entry.name = entry.keyName = name;

  const std::vector<std::string> refused = Otpf::RefuseForeignValues(&dataMgr, command, entry);
  // Listed even when the import is then refused, so the user sees what --answer yes would leave
  // out.
  for (const std::string& item : refused) said << "not taken: " << VisibleText(item) << "\n";
  if (!refused.empty() && !choices.accept)
    return refuse("\"" + file + "\" holds values this printer's saved settings cannot hold; "
                  "--answer yes imports it without them");

  // The saved-settings command's own check of the values against the
  // header and footer the user may not change.
  Otpf::CFavoriteFromFile values(entry);
  Otpf::CFinalSolutionsInfo solutions;
  std::vector<std::string> changed;
  bool hasChanged = false;
  command.AddHeaderFooterSolutions(values.Reader(), solutions, changed, hasChanged);
  // The solutions replace the file's values in the entry before it is stored, and each replacement
  // is reported.
  for (const Otpf::FeatureOptionPair& pair : solutions.GetList()) {
    entry.values[pair.feature] = Otpf::Utf8ToWide(pair.option);
    said << "adjusted: \"" << VisibleText(pair.feature) << "\" is \"" << VisibleText(pair.option) << "\"\n";
  }

  // The PostScript core's saved settings hold every value, as its save
  // dialog stores them; the others keep what differs from the defaults.
  Otpf::IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  const bool whole = manager != nullptr && manager->GetPsCoreHelper() != nullptr;
  // `written` chains the steps: after the first failure the remaining writes are skipped and the
  // entry is removed below.
  bool written = command.AddEntry(name) && command.WriteComment(name, entry.comment);
  for (const auto& [feature, value] : entry.values) {
    written = written && (whole ? command.WriteValueWhole(name, feature, value) : command.WriteValue(name, feature, value));
    // The core loads its own features from the setting, under its own
    // names ("%Orientation" for "Orientation"), before the plug-in's.
    std::string coreFeature;
    std::string coreOption;
    // The core's keyword is stored in addition to the plug-in's value; when both names are equal
    // the value is already there.
    if (whole && Otpf::CoreKeywordOf(&dataMgr, feature, Otpf::WideToUtf8(value), coreFeature, coreOption) &&
        coreFeature != feature)
      written = written && command.WriteValueWhole(name, coreFeature, Otpf::Utf8ToWide(coreOption));
  }
  if (!written) {
    command.RemoveEntry(name);
    error = "the saved setting " + Shown(name) + " cannot be stored";
    return false;
  }
  imported = name;
  return true;
}

// `settingsChanged` tells the caller whether the removal also changed the name of the currently
// selected setting; it is set only on success.
bool RemoveSavedSetting(Otpf::IDataMgr& dataMgr, const WString& name, bool& settingsChanged, std::string& error) {
  Otpf::CFavoriteDataCache cache(&dataMgr);
  if (!cache.Contains(name)) {
    error = "there is no saved setting " + Shown(name);
    return false;
  }
  if (cache.Command().IsInList(name)) {
    error = "the saved setting " + Shown(name) + " is one of the driver's and cannot be removed";
    return false;
  }
  WString before;
  // Read before the cache's selection moves, so a change made by selecting or by deleting shows in
  // the comparison.
  GetOptionWide(dataMgr, "FavoriteCurrentSelName", before);
  // DeleteCurrent() takes no name: it removes the selected entry, so the index has to be set
  // first.
  cache.SetCurrentIndex(cache.IndexOf(name));
  if (!cache.DeleteCurrent()) {
    error = "the saved setting " + Shown(name) + " cannot be removed";
    return false;
  }
  WString after;
  GetOptionWide(dataMgr, "FavoriteCurrentSelName", after);
  settingsChanged = before != after;
  return true;
}

}  // namespace otprint
