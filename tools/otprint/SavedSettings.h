#pragma once
// `otprint settings`: the saved settings of a printer as the edit-settings
// dialog offers them (the driver's predefined ones and yours, in the list's
// order), and the commands that export one to a file, import a file as a
// new saved setting of yours, and remove one of yours.

#include <iosfwd>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"

namespace otprint {

enum class SavedSettingsVerb { List, Show, Export, Import, Remove, Save, Load };

struct SavedSettingsRequest {
  SavedSettingsVerb verb = SavedSettingsVerb::List;
  WString name;      // show, export, remove, save, load
  std::string file;  // export, import: a file of the host
};

// "list", "show NAME", "export NAME FILE", "import FILE", "remove NAME",
// "save NAME", "load NAME";
// false with the reason for anything else (a name that is not UTF-8 included).
bool ParseSavedSettingsWords(const std::vector<std::string>& words, SavedSettingsRequest& request, std::string& error);

// Where the printing preferences offer the saved settings: the Save button
// and list of a tab, the Save row of the Advanced tree where no tab holds
// them (the tree lists the settings no tab places; it has no list to load
// from), or nowhere: the printers whose sheet has none save and load no
// settings of their own, though their list can still be carried.
enum class SavedSettingsDoor { None, Tab, Tree };
SavedSettingsDoor FindSavedSettingsDoor(Otpf::IDataMgr& dataMgr);

// What a user does in the printing preferences to save the current settings
// as NAME or to load NAME: save presses the Save button of the Paper/Output
// tab or the Save row of the Advanced tree, types the name (and, on the
// Unidrv core, the comment, when one is given) and closes the dialog and the
// sheet with OK; load opens the load dialog of the PostScript core and picks
// the name, or picks it in the tab's list of the Unidrv core, and closes
// with OK.
std::vector<std::string> SavedSettingsDialogActions(const SavedSettingsRequest& request, bool postScript,
                                                    const std::string* comment,
                                                    SavedSettingsDoor door = SavedSettingsDoor::Tab);

// The comment of `settings save --comment-file`: the file's one line of
// UTF-8 text (a final line end left out); false with the reason.
bool ReadCommentFile(const std::string& path, std::string& comment, std::string& error);

// Name, comment and kind (predefined or yours) of each, as text or JSON.
void WriteSavedSettingsList(Otpf::IDataMgr& dataMgr, bool json, std::ostream& out);
// How many saved settings the list leaves out because their names cannot be
// read.
DWORD UnreadableSavedSettings(Otpf::IDataMgr& dataMgr);

// The details tree of the saved setting NAME as the edit-settings dialog
// shows it, one label a line indented by its depth: "-" before an open
// branch, "+" before a closed one; a value the setting holds starts with
// "*". False with the reason.
bool ShowSavedSetting(Otpf::IDataMgr& dataMgr, const WString& name, std::ostream& out, std::string& error);

// Writes the saved setting NAME to the file; false with the reason.
bool ExportSavedSetting(Otpf::IDataMgr& dataMgr, const WString& name, const std::string& file, std::string& error);

// How an import goes: under the file's name or `asName`; values that this
// printer's saved settings cannot hold are left out only when `accept`.
struct ImportChoices {
  bool hasAs = false;
  WString asName;
  bool accept = false;
};

// Reads the file into a new saved setting of yours, telling each value
// left out and each adjustment on `said`; false with the reason (naming the
// file, and its section or key) when nothing was imported.
bool ImportSavedSetting(Otpf::IDataMgr& dataMgr, const std::string& file, const ImportChoices& choices,
                        std::ostream& said, WString& imported, std::string& error);

// Removes a saved setting of yours; `settingsChanged` when the sheet's
// current saved setting was it (the settings then need saving).
bool RemoveSavedSetting(Otpf::IDataMgr& dataMgr, const WString& name, bool& settingsChanged, std::string& error);

}  // namespace otprint
