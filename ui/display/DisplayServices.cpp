/*
 * Keeps the one process-wide set of display factories behind a mutex and answers small questions
 * about the current settings. A writer replaces the whole set and a reader takes a copy, so the
 * factories are called after the lock is released. The setting queries keep no state and read the
 * data manager anew on each call.
 */
#include "ui/display/DisplayServices.h"

#include <mutex>

#include "pf/constraint/SettingQueries.h"

namespace Otpf {
namespace {

std::mutex& DisplayServicesLock() {
  static std::mutex lock;
  return lock;
}

DisplayServices& RegisteredDisplayServices() {
  static DisplayServices services;
  return services;
}

}  // namespace

void SetDisplayServices(const DisplayServices& services) {
  const std::lock_guard<std::mutex> hold(DisplayServicesLock());
  RegisteredDisplayServices() = services;
}

DisplayServices GetDisplayServices() {
  const std::lock_guard<std::mutex> hold(DisplayServicesLock());
  return RegisteredDisplayServices();
}

int GetMinPasscodeDigits(IDataMgr& dataMgr) {
  std::string digits;
  // Two characters must not start with "0": "04" gives 0, not 4.
  if (FAILED(dataMgr.GetOptionString("MinDigitPasscode", digits)) || digits.empty() || digits.size() > 2 ||
      (digits.size() == 2 && digits[0] == '0'))
    return 0;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= 12 ? value : 0;
}

bool IsBidiCommunicationEnabled(IDataMgr& dataMgr) {
  // The sheet records whether it runs in a protected browser process.
  if (IsFeatureOptionEqual(dataMgr, "IsIEProtectedProcess", "True")) return false;
  std::string feature;
  if (FAILED(GetTrayInfoCommandName(&dataMgr, feature))) return false;
  return IsFeatureOptionEqual(dataMgr, feature, "On");
}

bool IsFeatureOptionEqual(IDataMgr& dataMgr, const std::string& feature, const std::string& option) {
  return IsCurrentOption(&dataMgr, feature, option);
}

bool GetPaperOutputLayoutOffset(IDataMgr& dataMgr, POINT& offset) {
  offset = POINT{0, 0};
  if (IsFeatureOptionEqual(dataMgr, "PDLKind", "RZL")) return false;
  if (!IsFeatureOptionEqual(dataMgr, "Finisher", "None") || IsFeatureOptionEqual(dataMgr, "pfsst_FeatureSet", "OT") ||
      IsFeatureOptionEqual(dataMgr, "CoilPunch", "True"))
    return false;
  WString text;
  LONG value = 0;
  if (dataMgr.LoadDescriptionString(352501, text)) {
    for (WCHAR c : text) {
      // Reading stops at the first character that is no digit, so "24x" gives 24 and "x" gives 0.
      // The bound keeps the last step at 100000000 * 10 + 9 or less, which fits a LONG.
      if (c < u'0' || c > u'9' || value > 100000000) break;
      value = value * 10 + (c - u'0');
    }
  }
  offset.y = value;
  return true;
}

}  // namespace Otpf
