#pragma once
// Small decisions that both plug-ins derive from the current settings: the
// staple, punch and fold codes of the finishing preview and the output-bin
// rules, the page orientation after N-up, the paper of a booklet's pages,
// the tray number for the installed tray composition, the mailbox-bin rule
// and a few yes-or-no tests. Each reads features by name; a read that fails
// leaves its value empty. Options compare exactly.
//
// The paper dimension of a paper-size feature and the trim mode of a
// finished size are in PaperGeometry.h.

#include <string>

#include <windows.h>

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

// "Portrait" or "Landscape": the page orientation turned by the N-up
// layouts other than "None", "4Up", "9Up" and "16Up".
std::string GetEffectiveOrientation(IDeviceModelMgr* manager);

// The codes of the finishing preview picture and the output-bin rules; 0
// when the staple or punch menu cannot be read.
WORD GetStaplePositionCode(IDeviceModelMgr* manager);
WORD GetPunchPositionCode(IDeviceModelMgr* manager);
WORD GetFoldModeCode(IDeviceModelMgr* manager);

// True unless "pfsst_A3Device" reads exactly "False"; a null manager is an
// A3 device.
bool IsA3Device(IDeviceModelMgr* manager);
// The (paper size, booklet output paper) pair is in the device's table.
bool IsBookletPaperPairSupported(IDeviceModelMgr* manager, const std::string& paperSize,
                                 const std::string& bookletPaper);
// The paper of a booklet's pages. Always true.
bool GetBookletOutputPaper(IDeviceModelMgr* manager, const std::string& paperSize, const std::string& bookletPaper,
                           std::string& paper);
// The booklet paper, then "A4" where the description does not support a
// signature of that size. Always true.
bool GetSignaturePaperSize(IDeviceModelMgr* manager, const std::string& paperSize, const std::string& bookletPaper,
                           std::string& paper);

// "wmName" is a readable, non-empty text.
bool HasWatermarkName(IDeviceModelMgr* manager);
// Any header or footer item is "On".
bool IsHeaderFooterEnabled(IDeviceModelMgr* manager);
// "WarningDisplaying" is "Show".
bool IsWarningDisplayShown(IDeviceModelMgr* manager);
// "*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:" reads "True".
bool IsCenterTrayDefaultOutBin(IDeviceModelMgr* manager);

// Under "SpecifyMailboxBin" "System", choosing a mailbox "OutputMethod"
// while a mailbox or the top or centre tray is in use also moves "OutputBin"
// to the matching main bin ("MailBin1" -> "MainBin1"). True when both were
// set; when the bin cannot be set the method is put back, so the settings
// never stay half changed. False, nothing changed, in every other case.
bool ApplyMailboxBinSelection(IDeviceModelMgr* manager, const std::string& requestedMethod);

// The tray number that the tray number `tray` stands for under the
// installed "TrayComposition"; unchanged when that cannot be read.
DWORD MapTrayIndexForComposition(IDataMgr* dataMgr, DWORD tray);

}  // namespace Otpf
