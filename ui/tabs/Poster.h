#pragma once
// The poster check: whether the zoomed document fits the poster of the
// chosen number of sheets. It runs after every change of a poster-related
// setting made through the poster controls, when a document sheet opens,
// when the zoom box is left and after a custom form is saved; it only
// informs (an overflowing poster, or one with a whole spare row and column
// of sheets), it never changes a setting. Only the device's own language
// prints posters, so on any other the check finds nothing.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/constraint/ConstraintAction.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/RadioButtons.h"

namespace Otpf {

class CCstPosterChecker {
 public:
  // What Classify finds.
  enum : int {
    kPosterFits = 1,      // or no poster is printed
    kPosterUnknown = 2,   // the data to tell is missing
    kPosterOverflows = 3,
    kPosterSpareSheets = 4,  // a whole row and column of sheets stay empty
  };

  // The owner window of the messages may be null.
  CCstPosterChecker(IDataMgr* dataMgr, HWND owner) : m_dataMgr(dataMgr), m_owner(owner) {}
  virtual ~CCstPosterChecker() = default;
  CCstPosterChecker(const CCstPosterChecker&) = delete;
  CCstPosterChecker& operator=(const CCstPosterChecker&) = delete;

  // Takes the six poster settings as they will be once `feature` holds
  // `option` (the pair "DocProp" "OPEN" stands for a sheet that opens);
  // false when one of them cannot be read. Collects nothing, and answers
  // true, for another language than the device's own.
  bool CollectValues(const std::string& feature, const std::string& option);
  // The message of Classify's answer for the change, listing the collected
  // settings other than the layout and the changed one; nothing for
  // classes 1 and 2.
  void ShowMessage(const std::string& feature, const std::string& option);
  int Classify();
  // The collected option; empty when the feature was not collected.
  std::string GetCollectedValue(const std::string& feature) const;
  // The imageable area of a paper option, in the description's units.
  virtual bool GetImageableSize(const std::string& paper, LONG& width, LONG& height);

 private:
  IDataMgr* m_dataMgr;
  bool m_opening = false;
  std::vector<FeatureOptionPair> m_slots;
  std::vector<const FeatureOptionPair*> m_collected;
  HWND m_owner;
};

// The sheet-wide check of the poster: a checker for one change, with no
// owner window. The display framework calls it when a sheet opens.
void CheckPosterSettings(IDataMgr& dataMgr, const std::string& feature, const std::string& option);

// A constraint handler whose selections end with the poster check.
class CCstHandler_Poster : public CCstHandler_Override {
 public:
  CCstHandler_Poster(ICstHandler* wrapped, IDataMgr* dataMgr, HWND owner)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_owner(owner) {}
  CConstraintAction* CreateAction(const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  // False when the poster settings could not be read (nothing shown).
  virtual bool CheckPoster(const std::string& feature, const std::string& option);

 private:
  IDataMgr* m_dataMgr;
  HWND m_owner;
};

// The action of whatever code the check gave, followed by the poster check.
class CConstraintAction_Poster : public CConstraintAction_SelectionChange {
 public:
  explicit CConstraintAction_Poster(DWORD code) : CConstraintAction_SelectionChange(code) {}
  // The set's own result: the poster check only informs, and a refused
  // check must not make the caller skip the refresh of a model that changed.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// The controls whose choices run the poster check: each gives its value
// holder a poster handler of its own after the base Create.
class CRadioButtons_PageLayoutRZL : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  ~CRadioButtons_PageLayoutRZL() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_Poster> m_handler;
};

// The paper sizes of the Basic tab: poster-checked, and the custom size
// opens its own dialog.
class CComboBox_PaperSizeRZL : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_PaperSizeRZL() override;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnSelChange(CMsgInfo* msg) override;

 private:
  std::unique_ptr<CCstHandler_Poster> m_handler;
};

class CIconicComboBox_PosterMode : public CIconicComboBox {
 public:
  using CIconicComboBox::CIconicComboBox;
  ~CIconicComboBox_PosterMode() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_Poster> m_handler;
};

}  // namespace Otpf
