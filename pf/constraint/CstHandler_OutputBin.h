#pragma once
// The output-bin decorator: its solution search proposes the "OutputBin"
// option that the current finisher, stapling, folding, punching and
// output-method settings require. The device model manager makes one around
// its constraint handler before a job is printed.

#include <string>

#include <windows.h>
#include "pf/constraint/CstHandler.h"

namespace Otpf {

// What the bin rules read of the current settings.
struct FinisherState {
  BYTE finisherKind = 15;  // 0 none ... 16 "C3Finisher", 15 any other
  bool stacker = false;
  BYTE outputMethod = 0;  // 0 none, 1 large stack, 2 face up, 3-12 mail bins, 13 face down, 14 top, 18 HC stack
  bool offsetCatchTray = false;
  bool offsetStacking = false;
  WORD stapleCode = 0;  // 0 none, 11 fold and staple
  BYTE pageLayout = 0;  // 0 none, 1 any, 2 poster
  bool foldAndStaple = false;
  WORD punchCode = 0;
  WORD foldMode = 0;
  bool innerOutputTray = false;
  bool interposer = false;
  BYTE coilPunch = 0;
  BYTE perfectBinding = 0;
};

class CCstHandler_OutputBin : public CCstHandler_Override {
 public:
  // Both borrowed.
  CCstHandler_OutputBin(ICstHandler* wrapped, IDeviceModelMgr* manager)
      : CCstHandler_Override(wrapped), m_manager(manager) {}

  // Proposes ("OutputBin", bin) when the selected bin differs from the
  // current one; feature and option are not read. True.
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

  // A property sheet's OK: proposes the bin only where the current one
  // cannot stay, because the constraints refuse it now or the finishing
  // settings require another (they move the bin away from the one the
  // same device takes without them); a bin the person chose otherwise
  // stays. True.
  bool FindRequiredSolutions(CFinalSolutionsInfo& solutions);

  virtual void ReadFinisherState(FinisherState& state);
  virtual std::string SelectOutputBin(const FinisherState& state);

  // Output-method codes outside the listed options.
  static constexpr BYTE kOtherOutputMethod = 0xFF;

 private:
  // The current option of a real setting; empty when it cannot be read.
  std::string Read(const char* feature);
  bool IsInterposerInUse();
  std::string SelectForAFinisher();
  bool IsAllowedNow(const std::string& bin);
  bool RequiresOutputBin(const FinisherState& state, const std::string& bin);

  IDeviceModelMgr* m_manager;
};

}  // namespace Otpf
