#pragma once
// Small questions on the current settings that both plug-ins ask: the
// DEVMODE paper number of a paper-size option and back, the byte size of a
// declared data type, the tray-information command of the feature set, and
// whether a feature's current option is a given one, marked by a constraint
// or still listed. Option texts compare exactly.

#include <string>

#include <windows.h>

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

// Selections of the "PaperSize" option list.
inline constexpr DWORD kPaperSizeAllOptions = 0;
inline constexpr DWORD kPaperSizeFixedSizes = 1;
inline constexpr DWORD kPaperSizeLocalForms = 8;
inline constexpr DWORD kPaperSizeCommonForms = 20;
// DEVMODE paper numbers of the custom forms: the base plus the form's
// position in its list.
inline constexpr UINT32 kLocalFormNumberBase = 10000;
inline constexpr UINT32 kCommonFormNumberBase = 20000;
// The number of a description size without "*DdmMap:".
inline constexpr UINT32 kUnmappedPaperNumber = 256;

// The paper number of a "PaperSize" option as decimal text: the option's
// "*DdmMap:" for a fixed size, 20000 + i and 10000 + i for the i-th common
// and local custom form, 256 for a size without a map, "0" for
// "NotDefined" or an unreadable list.
std::string GetPaperSizeDmNumber(IDeviceModelMgr* manager, const std::string& option);
// The "PaperSize" option of a paper number text; "NotDefined" when none.
std::string GetPaperSizeOptionOfDmNumber(IDeviceModelMgr* manager, const std::string& number);

// Bytes of a "*DataType:" text such as "STR(32)": the element size of its
// leading type word times the count in brackets (1 without a closed
// bracket); 0 for an unknown type word. Only the first 63 characters count.
DWORD GetDataTypeSize(const std::string& dataType);

// Applies a block of zero-terminated narrow texts, alternately a feature
// and its option, through the manager; an empty name or a text that runs
// past `byteCount` ends the walk.
void SetValuesFromPairList(IDeviceModelMgr* manager, DWORD byteCount, const BYTE* block);

// The command that asks the device for its trays: "GetTrayInfomation" for
// the feature sets "OT" and "VLD", "BiDirectionalCommunication" for "WZ";
// E_FAIL, the name untouched, for any other.
HRESULT GetTrayInfoCommandName(IDataMgr* dataMgr, std::string& name);
// True when "pfsst_PJLUTF8" reads "On".
bool IsPjlUtf8(IDataMgr* dataMgr);

bool IsCurrentOption(IDataMgr* dataMgr, const std::string& feature, const std::string& option);
// True when the constraints mark the option (action code MARKED).
bool IsOptionMarked(IDataMgr* dataMgr, const std::string& feature, const std::string& option);
bool IsCurrentOptionMarked(IDataMgr* dataMgr, const std::string& feature);
// True when the current option is among the feature's options.
bool IsCurrentOptionListed(IDataMgr* dataMgr, const std::string& feature);

// Sets every feature of the layout element's children, and of theirs, to
// its default ("DefaultOption"), depth first in list order. Always true.
bool ResetGroupToDefaults(IDataMgr* dataMgr, const std::string& element);

// The three papers of perfect binding, in the order they are checked.
inline constexpr const char* kPerfectBindingSizes[] = {"FinishingSize", "BodyPaperSize", "CoverPaperSize"};
// The first of them whose current option the constraints mark; null when
// none is.
const char* FindMarkedPerfectBindingSize(IDataMgr* dataMgr);
// True when one of them holds an option it no longer offers, or a marked one.
bool ArePerfectBindingSizesUnusable(IDataMgr* dataMgr);
// Every feature of the perfect-binding tab, its dialogs and pages included,
// back to its default.
void ResetPerfectBindingTab(IDataMgr* dataMgr);

}  // namespace Otpf
