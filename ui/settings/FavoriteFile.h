#pragma once
// The saved-settings file (default extension "qvm"): a profile file with a
// "Header" section (the driver name, its version, the user's language, the
// customisation id of a customised driver and the setting's name in hex
// text), a "Sel Comment" section (one key per comment line, in hex text) and
// one section per stored feature with the single key "Keyword".
//
// A file is written in UTF-16 (it begins with the little-endian mark), to a
// new file beside the target that replaces it only when it is whole, and is
// readable by its owner only. The reader takes UTF-16 and ANSI files. Files
// come from other computers: they are bounded in size and in sections, read
// with buffers that grow until every text fits, and what they hold is
// checked against the description before anything is kept.

#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/settings/FavoriteEntry.h"

namespace Otpf {

class CUICmd_Favorite;

// The file of one export or import and the data manager of its printer;
// the last refusal is kept, naming the file and its section or key.
class CFavoriteINIFileInfo {
 public:
  CFavoriteINIFileInfo(const WString& path, IDataMgr* dataMgr) : m_path(path), m_dataMgr(dataMgr) {}
  virtual ~CFavoriteINIFileInfo() = default;

  const WString& GetPath() const { return m_path; }
  IDataMgr* GetDataMgr() const { return m_dataMgr; }
  const std::string& GetProblem() const { return m_problem; }
  void SetProblem(const std::string& problem) { m_problem = problem; }

 private:
  WString m_path;
  IDataMgr* m_dataMgr;
  std::string m_problem;
};

// Files larger than this are refused whole.
inline constexpr DWORD kMaxFavoriteFileBytes = 1024 * 1024;

using FavoriteFilePairs = std::vector<std::pair<std::string, WString>>;

// The whole file of an entry: its key name, its comment and its values.
bool WriteFavoriteFile(CFavoriteINIFileInfo& info, const CFavoriteEntry& entry);
// The "Sel Comment" section, one hex key per line of the comment.
bool WriteFavoriteComment(CFavoriteINIFileInfo& info, const WString& comment);
// The customisation id of a customised driver: the description's
// "*PDCTID:", else the printer's identity. False (and empty) otherwise.
bool GetCustomizeId(CFavoriteINIFileInfo& info, WString& id);
// True when the file may be imported on this printer: same driver name,
// same customisation id (or none on both sides).
bool ReadFavoriteFileHeader(CFavoriteINIFileInfo& info);
// Fills the entry from the file: name and key name, comment, values.
bool ReadFavoriteFile(CFavoriteINIFileInfo& info, CFavoriteEntry& entry);
// The lines of one section (zero-terminated, ended by an empty one) as
// (UTF-8 key, value) pairs, split at the first "="; a line without "="
// ends the list.
void ParseProfileSection(const WCHAR* buffer, size_t length, FavoriteFilePairs& pairs);

// Takes out of an imported entry what a saved setting of this printer may
// not hold, each with its reason: features the list of saved features does
// not name, secrets, options the description lacks, texts longer than
// their "*MaxLength:", byte values cut or larger than their feature.
std::vector<std::string> RefuseForeignValues(IDataMgr* dataMgr, CUICmd_Favorite& command, CFavoriteEntry& entry);

// The feature and option of the printer's core that a feature's option is
// bound to by its keyword map ("*PPDKeywordMap:" under the PostScript core,
// "*GPDKeywordMap:" under Unidrv); the value itself when it is already the
// core's keyword. False for a feature the core does not hold.
bool CoreKeywordOf(IDataMgr* dataMgr, const std::string& feature, const std::string& value, std::string& coreFeature,
                   std::string& coreOption);

}  // namespace Otpf
