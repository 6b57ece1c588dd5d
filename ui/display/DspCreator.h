#pragma once
// The page and dialog factory: turns a layout name of the device
// description into the display that shows it. Names with behaviour of their
// own have a class; any other layout gets the plain display of its layout
// type, or nothing. The caller owns what it gets. A control opens the
// dialog its layout names through it, so the framework declares it; the
// factory's stage defines it with every class it names.

#include <memory>
#include <string>

#include "ui/display/DspDlg.h"

namespace Otpf {

// Layout type codes of the data manager.
inline constexpr INT32 kLayoutTypeTab = 1;
inline constexpr INT32 kLayoutTypeDialog = 2;
inline constexpr INT32 kLayoutTypeSheet = 3;
inline constexpr INT32 kLayoutTypeChildPage = 4;

class CDspCreator {
 public:
  CDspCreator() = default;
  virtual ~CDspCreator() = default;
  // Null for a name that is no tab. A tree tab is a display of its own kind
  // (no dialog page of the plug-in), built already.
  virtual std::unique_ptr<CDspBase> CreateTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                             const std::string& name);
  // A dialog or a nested sheet (its pages made already); null for a name
  // that is neither.
  virtual std::unique_ptr<CDspDlg> CreateDialog(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                                const std::string& name);
  virtual std::unique_ptr<CDspPropPage> CreateChildPage(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                                        bool permission, const std::string& name);
};

}  // namespace Otpf
