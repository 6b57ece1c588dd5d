#pragma once
// Questions that hold the pre-configuration file's options against the
// feature's current option, which only the model knows.

#include <string>

namespace Otpf {

class CPreConfigInfo;
class IDataMgr;

// True when the file's default (respectively enforced) option of the feature
// is the option and the feature currently holds it too; false when the
// current option cannot be read. Compared exactly.
bool IsPreConfigDefaultCurrent(const CPreConfigInfo& info, const std::string& feature, const std::string& option,
                               IDataMgr* dataMgr);
bool IsPreConfigEnforcedCurrent(const CPreConfigInfo& info, const std::string& feature, const std::string& option,
                                IDataMgr* dataMgr);

}  // namespace Otpf
