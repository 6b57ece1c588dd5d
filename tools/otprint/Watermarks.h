#pragma once
// `otprint watermark`: the watermarks of your settings as the printing
// preferences offer them (the driver's predefined ones, then yours, kept per
// user and shared by every printer of the driver), and the commands that
// list, save, select and delete them through the sheet's watermark list.

#include <iosfwd>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"

namespace otprint {

enum class WatermarkVerb { List, Save, Select, Delete, DeleteAll, Show };

struct WatermarkRequest {
  WatermarkVerb verb = WatermarkVerb::List;
  WString name;  // save, select, delete, show (empty: the current watermark)
};

// "list", "save NAME", "select NAME", "delete NAME", "delete --all"; false
// with the reason for anything else (a name that is not UTF-8 included).
bool ParseWatermarkWords(const std::vector<std::string>& words, bool all, WatermarkRequest& request,
                         std::string& error);

// What a request did.
struct WatermarkOutcome {
  bool settingsChanged = false;  // the settings must be saved
  std::string said;              // the line that tells what was done
};

// Runs a change on the settings behind the data manager; false with the
// reason (naming the watermark) when it is refused, nothing changed then.
bool RunWatermarkRequest(Otpf::IDataMgr& dataMgr, const WatermarkRequest& request, WatermarkOutcome& outcome,
                         std::string& error);

// The list, the current watermark marked with "*", as text or JSON.
void WriteWatermarkList(Otpf::IDataMgr& dataMgr, const std::string& printer, bool json, std::ostream& out);
// How many watermarks of yours the list passed over because they cannot be
// read.
DWORD UnreadableWatermarks(Otpf::IDataMgr& dataMgr);

// How `watermark show` draws: the picture the preview shows (PNG at the
// screen's resolution), a one-page PostScript document, or PCL XL bytes.
enum class WatermarkFormat { Png, PostScript, PclXl };
bool ParseWatermarkFormat(const std::string& word, WatermarkFormat& format);

// Draws the watermark NAME (the current one when empty) with the painter on
// the printer's current paper and imageable area, the way the driver will;
// false with the reason (an unknown name named) when it cannot.
bool DrawWatermark(Otpf::IDataMgr& dataMgr, const WString& name, WatermarkFormat format, std::vector<BYTE>& out,
                   std::string& error);

}  // namespace otprint
