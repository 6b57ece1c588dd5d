/*
 * Backs the controls of a printer settings tab: it opens web pages, starts the status program,
 * watches the printer link and resets settings to defaults. An address reported by the device
 * passes through MakeDeviceWebAddress before OpenInBrowser hands it to the shell. Most controls
 * add a small step of their own and then hand over to their base class, and they share the
 * settings model behind m_dataMgr. MoveByPaperOutputOffset runs during Create, and the link
 * indicator has to be created before its timer can drive it.
 */
#include "ui/tabs/PaperOutput.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <shellapi.h>
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspInfo.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspBasic.h"
#include "ui/display/UICommandFavorite.h"
#include "ui/common/BidiExe.h"

namespace Otpf {
namespace {

constexpr UINT kMakerWebAddress = 8311;
constexpr DWORD kWebServerQuery = 2;

void OpenInBrowser(const WString& address) {
  ShellExecuteW(nullptr, W("open"), address.c_str(), W(""), W(""), SW_SHOW);
}

bool IsHostLabel(std::string_view label) {
  // The empty test comes first because front and back are undefined on an empty view. 63 is the
  // longest label DNS allows.
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; });
}

bool IsAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The result has at least one part, even for empty text, so callers may use back() at once. Empty
// parts are kept: "a..b" gives "a", "" and "b", and a trailing dot gives an empty last part. The
// parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> SplitAtDots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool IsIPv4(std::string_view host) {
  const std::vector<std::string_view> parts = SplitAtDots(host);
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
           // The digit and length tests guard std::stoi, which would throw on letters or on a
           // number too large for int. "300" passes both and then fails the range test.
           return IsAllDigits(part) && part.size() <= 3 && std::stoi(std::string(part)) <= 255;
         });
}

// Letters, digits and inner hyphens in each label; a last label of digits
// only would be a malformed address, not a name.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  const std::vector<std::string_view> labels = SplitAtDots(host);
  return std::all_of(labels.begin(), labels.end(), IsHostLabel) && !IsAllDigits(labels.back());
}

bool IsBracketedIPv6(std::string_view host) {
  // Four characters is the shortest possible form, "[::]".
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inner = host.substr(1, host.size() - 2);
  if (inner.find(':') == std::string_view::npos || inner.size() > 45) return false;
  return std::all_of(inner.begin(), inner.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; });
}

}  // namespace

// Leaves url untouched when it returns false.
bool MakeDeviceWebAddress(const std::string& address, WString& url) {
  std::string scheme = "http://";
  std::string_view host = address;
  for (const char* prefix : {"http://", "https://"}) {
    const std::string_view p = prefix;
    // The size test must come first, since std::equal reads as many characters from host as the
    // prefix has. Only the host's side is lowered because the prefixes are already in lower case.
    if (host.size() >= p.size() &&
        std::equal(p.begin(), p.end(), host.begin(), [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
      scheme = prefix;
      host.remove_prefix(p.size());
      // One closing slash is dropped, and only after a scheme. A bare "printer/" keeps its slash
      // and is refused below.
      if (!host.empty() && host.back() == '/') host.remove_suffix(1);
      break;
    }
  }
  // A port is refused in all three forms: a colon fits neither a label nor an IPv4 part, and a
  // bracketed literal must end in its bracket.
  if (!IsHostName(host) && !IsIPv4(host) && !IsBracketedIPv6(host)) return false;
  url = Utf8ToWide(scheme + std::string(host) + "/");
  return true;
}

void OpenMakerWebSite(IDataMgr& dataMgr) {
  WString address;
  if (!dataMgr.LoadDescriptionString(kMakerWebAddress, address)) address.clear();
  OpenInBrowser(address);
}

void MoveByPaperOutputOffset(CCtrlBase& control, bool withTitle) {
  POINT offset{};
  IDataMgr* dataMgr = control.GetDataMgr();
  if (dataMgr == nullptr || !GetPaperOutputLayoutOffset(*dataMgr, offset)) return;
  control.OffsetWindow(offset, control.GetWnd());
  if (withTitle && control.GetTitleId() != 0) control.OffsetWindow(offset, control.GetTitleWnd());
}

void SavePreviousSettings(IDataMgr& dataMgr) {
  if (IsFeatureOptionEqual(dataMgr, "IsIEProtectedProcess", "True") || IsFeatureOptionEqual(dataMgr, "PDLKind", "PS"))
    return;
  CUICmd_Favorite favorites(&dataMgr);
  const WString previous = favorites.GetPreviousName();
  // The entry is added before the loop writes values under its name.
  favorites.AddEntry(previous);
  const std::vector<std::string> features = favorites.GetSavedFeatureList();
  for (const std::string& feature : features) {
    WString value;
    // A feature that cannot be read is skipped, and the rest are still written.
    if (FAILED(GetOptionWide(dataMgr, feature, value))) continue;
    favorites.WriteValue(previous, feature, value);
  }
}

// Status and load buttons ----------------------------------------------------------------------------

LRESULT CButton_PrinterStatus::OnCommand(CMsgInfo* msg) {
  if (GetFeatureName() == "InvokeBidi")
    StartStatusProgram();
  else
    OpenDeviceWebPage();
  SetFocus(m_window);
  return CButton::OnCommand(msg);
}

void CButton_PrinterStatus::StartStatusProgram() {
  Otui::CBidiExe program;
  if (program.Prepare(*m_dataMgr)) program.Run(true);
}

void CButton_PrinterStatus::OpenDeviceWebPage() {
  const DeviceSettingServices services = GetDeviceSettingServices();
  // The table of services may come without this factory, in which case the click opens nothing.
  if (!services.createConfigurationQuery) return;
  std::unique_ptr<CADCInfomationControl> query = services.createConfigurationQuery(m_dialog, *m_dataMgr);
  if (query == nullptr) return;
  std::string address;
  if (query->Execute(kWebServerQuery, address) != 0) return;
  // The device's answer names a host; anything else (another scheme, a
  // path, a command line) never reaches the shell.
  WString url;
  if (MakeDeviceWebAddress(address, url)) OpenInBrowser(url);
}

DWORD CCstHandler_OpenLoadSetting::GetFeatureState(const std::string& feature) {
  DWORD state = CCstHandler_Override::GetFeatureState(feature);
  if (HANDLE printer = m_dataMgr->GetPrinter(); printer != nullptr) {
    // The saved settings are counted anew on each call, so a list made later takes effect at the
    // next refresh. Without a printer handle the base state stands.
    if (CFavoriteRegInfo(printer).GetCount() == 0) state = CST_DIMOUT;
  }
  return state;
}

// m_handler belongs to this class and would otherwise be destroyed before the inherited m_info,
// which holds a raw pointer to it.
CButton_OpenLoadSetting::~CButton_OpenLoadSetting() {
  // The holder asks the handler: it goes first.
  m_info.reset();
}

bool CButton_OpenLoadSetting::Create(CToolTip* toolTip) {
  // A second call stops here, so the handler under a live holder is not replaced and the window is
  // not moved twice.
  if (m_info) return true;
  m_handler = std::make_unique<CCstHandler_OpenLoadSetting>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  MoveByPaperOutputOffset(*this, false);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

// Link indicator and web links -----------------------------------------------------------------------

CActionBitmap_BidiLink::~CActionBitmap_BidiLink() {
  if (m_reader != nullptr && m_window != nullptr) KillTimer(m_window, kTimerId);
}

bool CActionBitmap_BidiLink::Create(CToolTip* toolTip) {
  // The setting is looked at only here, so switching it later neither starts nor stops the polling
  // by itself.
  if (IsFeatureOptionEqual(*m_dataMgr, "BiDirectionalCommunication", "On") && m_reader == nullptr) {
    m_reader = std::make_unique<LinkReader>(LinkReader{m_dataMgr->GetPrinter(), Otui::kBidiSubKey});
    // With no callback the ticks arrive as WM_TIMER messages, which OnMouseMessage picks out by
    // kTimerId.
    if (m_window != nullptr) SetTimer(m_window, kTimerId, kPeriod, nullptr);
  }
  return CCtrlBase::Create(toolTip);
}

LRESULT CActionBitmap_BidiLink::Update() {
  CBitmapCtrl::Update();
  // Any value but 1 counts as down. The state starts at 0, so the picture stays hidden until a
  // tick has read 1.
  const bool up = m_linkState == 1;
  ShowWindow(m_window, up ? SW_SHOW : SW_HIDE);
  EnableWindow(m_window, up ? TRUE : FALSE);
  return 1;
}

LRESULT CActionBitmap_BidiLink::OnMouseMessage(CMsgInfo* msg) {
  if (m_reader != nullptr && msg->GetMessage() == WM_TIMER && msg->GetWParam() == kTimerId) {
    DWORD state = 0;
    // A failed read counts as link down, so a missing value hides the picture.
    if (!ReadPrinterUserDword(m_reader->printer, m_reader->subKey, W("BidiLink"), state)) state = 0;
    // Only a change redraws, and only this picture: polling is no change
    // of the user's settings.
    if (std::exchange(m_linkState, state) != state) Update();
  }
  return CClickBitmap::OnMouseMessage(msg);
}

bool CActionBitmap_BidiLink::OnAction(CMsgInfo*) {
  Otui::CBidiExe program;
  program.Prepare(*m_dataMgr);
  program.Run(true);
  return true;
}

LRESULT CActionBitmap_Corporation::Init() {
  const LRESULT result = CBitmapCtrl::Update();
  std::vector<std::string> values;
  // The attribute must give a module name and a bitmap number. With fewer values the window keeps
  // its size.
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(GetFeatureName(), "*Bitmap:", values)) || values.size() < 2)
    return result;
  const UINT id = static_cast<UINT>(ParseNumberString(values[1]));
  HMODULE module = m_dataMgr->FindModule(Utf8ToWide(values[0]), id, RT_BITMAP);
  LayerPicture picture;
  // The bitmap is loaded here only to learn its size and is freed again at once.
  if (LoadLayerBitmap(module, id, picture)) {
    SetWindowPos(m_window, nullptr, 0, 0, picture.width, picture.height, SWP_NOMOVE | SWP_NOZORDER);
    FreeLayerBitmap(picture);
  }
  return result;
}

bool CActionBitmap_Corporation::OnAction(CMsgInfo*) {
  OpenMakerWebSite(*m_dataMgr);
  return true;
}

LRESULT CButton_ExecuteWebSite::OnCommand(CMsgInfo*) {
  OpenMakerWebSite(*m_dataMgr);
  return 1;
}

// Output controls and Defaults -----------------------------------------------------------------------

namespace {

// The base creation comes in as a callable because list.Create would dispatch back to the override
// that called this function. The move happens before the availability test, so a hidden list has
// been moved too.
bool CreateOutputList(CComboBox& list, const std::function<bool()>& create) {
  MoveByPaperOutputOffset(list, true);
  if (list.IsAvailable()) return create();
  list.SetState(kCtrlStateHidden, nullptr);
  return false;
}

}  // namespace

bool CComboBox_OutputMethod::Create(CToolTip* toolTip) {
  return CreateOutputList(*this, [&] { return CComboBox::Create(toolTip); });
}

bool CComboBox_OutputColor::Create(CToolTip* toolTip) {
  return CreateOutputList(*this, [&] { return CComboBox::Create(toolTip); });
}

bool CBitmapCtrl_OutputColor::Create(CToolTip* toolTip) {
  MoveByPaperOutputOffset(*this, false);
  return CCtrlBase::Create(toolTip);
}

// "PCL" clears the selected name and runs the special default function, "RZL" clears it and runs
// the base default, and "PS" runs the special function but puts the name back. Any other or
// unreadable language gets just the base default.
INT64 CButton_DefaultPaperOutput::RunDefault() {
  std::string pdl;
  if (FAILED(m_dataMgr->GetOptionString("PDLKind", pdl))) pdl.clear();
  if (pdl == "PCL" || pdl == "RZL") m_dataMgr->SetOptionString("FavoriteCurrentSelName", "");
  if (pdl == "PS") {
    // The PostScript core keeps the chosen saved setting: the list goes on
    // showing it, marked as changed when the defaults differ from it.
    std::string chosen;
    // Read before the defaults run, since they may change the name. If the read fails, nothing is
    // written back.
    const bool kept = SUCCEEDED(m_dataMgr->GetOptionString("FavoriteCurrentSelName", chosen));
    const INT64 result = RunDefaultFuncID1646();
    if (kept) m_dataMgr->SetOptionString("FavoriteCurrentSelName", chosen);
    return result;
  }
  if (pdl == "PCL") return RunDefaultFuncID1646();
  return CButton::RunDefault();
}

}  // namespace Otpf
