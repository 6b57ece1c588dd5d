#pragma once
// The settings of a printer as the printing preferences and the printing
// defaults see them: a devmode from the print core (the user's own or the
// printer's default), a device model manager and a facade set up over it as
// a property sheet sets them up, the preserved values of the sheet's event
// loaded, and, for `otprint set`, the checked changes saved and the devmode
// written back.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "pf/common/SettingsLock.h"
#include "pf/constraint/CstHandler.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/DeviceModelMgr.h"

namespace otprint {

// Printer: the printer's default devmode (printing defaults and printer
// properties); User: the user's own devmode (printing preferences).
using SettingsScope = Otpf::SettingsScope;

// Feature and input types as the manager answers them.
inline constexpr DWORD kFeatureTypePrinterProperty = 2;
inline constexpr DWORD kInputTypeInteger = 2;
inline constexpr DWORD kInputTypePickOne = 6;
inline constexpr DWORD kInputTypeText = 7;

using Assignment = std::pair<std::string, std::string>;  // feature, option

// One setting that a choice changed.
struct SettingChange {
  std::string feature;
  std::string before;
  std::string after;
};

// The text with its control characters and backslashes escaped (\x1b,
// \\), so that echoing what a user gave cannot drive the terminal; a
// message of several lines may keep its line breaks.
enum class LineBreaks { Escaped, Kept };
std::string VisibleText(const std::string& text, LineBreaks lineBreaks = LineBreaks::Escaped);

// "FEATURE=OPTION" words split at their first "="; false with the reason for
// a word that is not UTF-8 or has no "=", an empty feature name or a
// feature named twice.
bool ParseAssignments(const std::vector<std::string>& words, std::vector<Assignment>& pairs, std::string& error);

class CSettingsSession {
 public:
  // The manager comes from the factory when one is given, else from the
  // process-wide one (SetUiDevModeManagerFactory).
  CSettingsSession(HANDLE printer, SettingsScope scope, Otpf::DeviceModelMgrFactory factory = {});
  ~CSettingsSession();
  CSettingsSession(const CSettingsSession&) = delete;
  CSettingsSession& operator=(const CSettingsSession&) = delete;

  // For a change: takes the machine's lock of the printer's settings in the
  // scope, held until the session ends, so that no other change comes
  // between Open's read and Save's write. Waits a bounded time (`onWait` is
  // told when the wait is long); false with the reason.
  bool Lock(std::string& error, const std::function<void()>& onWait = {},
            DWORD waitMs = Otpf::CSettingsLock::kDefaultWaitMs);

  // Reads the scope's devmode, sets up the manager and the facade and loads
  // the preserved values; false with the reason.
  bool Open(std::string& error);

  Otpf::IDeviceModelMgr& Manager() const { return *m_model.Manager(); }
  Otpf::IDataMgr& Facade() { return m_facade; }

  // The current option of every listed feature, in list order.
  std::vector<Assignment> CurrentOptions() const;

  // Why the pair cannot be set in this scope; empty when it can. Nothing is
  // changed.
  std::string Check(const Assignment& pair) const;
  // Checks every pair, then sets them through the facade, saves the
  // preserved values of the scope's events and writes the devmode back.
  // Nothing is set or written when a check fails.
  bool Apply(const std::vector<Assignment>& pairs, std::string& error);

  // Whether a change of the feature must be saved with the printer's
  // properties: a property of the printer, or a value of the printer's own
  // data.
  bool NeedsPrinterProperties(const std::string& feature) const;

  // Sets up the constraint engine over the session as a property sheet
  // wires it: the description's constraint handler, its layout and its
  // string modules behind the facade. False with the reason.
  bool OpenConstraints(std::string& error);
  // As Check, except that an option which a constraint refuses now is left
  // to the constraint engine, which says why. Needs OpenConstraints.
  std::string CheckChoice(const Assignment& pair);
  // Makes one choice as a property sheet does: through the constraint
  // engine with its messages (no owner window). True when the choice was
  // written; `changes` lists every setting that changed, the choice too.
  bool Choose(const Assignment& pair, std::vector<SettingChange>& changes);
  // The step a property sheet's OK takes before it saves (the output bin
  // the finishing requires, through the constraints and with its message;
  // the public devmode): `changes` lists what it changed. False with the
  // reason when the settings cannot be saved so; nothing is saved then.
  bool Settle(std::vector<SettingChange>& changes, std::string& error);
  // Settles the settings unless they are settled since the last choice
  // (the output tray and the public fields; the job type's input is asked
  // by Settle only), saves the preserved values of the scope's events and writes the devmode
  // back; `printerProperties` when a printer property changed.
  bool Save(bool printerProperties, std::string& error);

  const std::vector<BYTE>& Devmode() const { return m_devmode; }

  // Instead of Open: takes a devmode made elsewhere from the scope's stored
  // devmode (a print ticket merged into it), merged through the print core
  // and the driver as a sheet's devmode is, as the scope's settings. The
  // stores' values are loaded as Open loads them, except where the devmode
  // changed a value of the stored devmode: then as a user's choice on a sheet. Save
  // then stores it as the sheet's OK does.
  bool OpenGivenDevmode(const std::vector<BYTE>& devmode, std::string& error);

 private:
  bool ReadDevmode(std::string& error);
  bool MergeDevmode(const std::vector<BYTE>& devmode, std::string& error);
  bool OpenModel(bool loadPreserved, std::string& error);
  bool WriteDevmode(std::string& error);
  // Settle without asking for the job type's input.
  bool SettleOutputs(std::vector<SettingChange>& changes, std::string& error);
  void TakeCorePublicFields(const DEVMODEW& core);

  HANDLE m_printer;
  SettingsScope m_scope;
  // Released last, after everything the session wrote.
  Otpf::CSettingsLock m_lock;
  std::vector<BYTE> m_devmode;  // public part, the core's part, the private devmode
  std::vector<BYTE> m_openedPublic;  // the public part as the model was opened on it
  Otpf::CUiDeviceModel m_model;
  Otpf::CDataMgr m_facade;
  Otpf::CLayoutHandler m_layout;
  std::unique_ptr<Otpf::CResourceHandler> m_resources;
  std::unique_ptr<Otpf::CCstHandler> m_constraints;
  bool m_settled = false;  // Settle ran and no choice followed
};

}  // namespace otprint
