#include "tools/otprint/DescribeItems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <set>

#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DeviceModelMgrDdm.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/model/DeviceModelMgr.h"
#include <winspool.h>
#include "tools/otprint/DescribeLayout.h"

namespace otprint {

namespace {

std::string Hex(WORD id) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", id);
  return text;
}

void ReadValue(Otpf::IDeviceModelMgr& manager, DWORD storageClass, ItemInfo& item) {
  switch (storageClass) {
    case Otpf::kDdmStoredNumber: {
      item.kind = "number";
      LONG value = 0;
      item.readable = SUCCEEDED(manager.GetDdmValue(nullptr, 0, item.id, &value));
      if (item.readable) item.value = std::to_string(value);
      manager.GetDdmValueList(item.id, item.choices);
      break;
    }
    case Otpf::kDdmStoredText: {
      item.kind = "text";
      const WCHAR* text = nullptr;
      item.readable = SUCCEEDED(manager.GetDdmStringCached(nullptr, 0, item.id, &text)) && text != nullptr;
      if (item.readable) item.value = pal::utf::ToUtf8(WStringView(text));
      break;
    }
    case Otpf::kDdmStoredRecord: {
      item.kind = "font";
      LOGFONTW font{};
      item.readable = SUCCEEDED(manager.GetDdmRecordW(item.id, &font));
      if (item.readable) {
        const WCHAR* end = std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, WCHAR{0});
        const std::string face = pal::utf::ToUtf8(WStringView(font.lfFaceName, end - font.lfFaceName));
        item.value = (face.empty() ? "(no face)" : face) + ", height " + std::to_string(font.lfHeight);
      }
      break;
    }
    default:
      item.kind = "unknown";
      break;
  }
}

}  // namespace

CItemSession::CItemSession() = default;

CItemSession::~CItemSession() {
  m_manager.reset();
  if (m_uni != nullptr) m_uni->Release();
  if (m_ps != nullptr) m_ps->Release();
}

Otpf::IDeviceModelMgr& CItemSession::Manager() { return *m_manager; }

bool CItemSession::Open(HANDLE printer, Otpf::CDeviceDescription_PlugIn* description, std::string& error) {
  std::string why;
  DWORD coreKind = Otpf::kCoreKindUnidrv;
  if (FAILED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelperUni,
                                              reinterpret_cast<void**>(&m_uni), &why))) {
    m_uni = nullptr;
    coreKind = Otpf::kCoreKindPostScript;
    if (FAILED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelperPS,
                                                reinterpret_cast<void**>(&m_ps), &why))) {
      m_ps = nullptr;
      error = "the print core cannot serve the printer" + (why.empty() ? std::string() : ": " + why);
      return false;
    }
  }
  const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) {
    error = "the print core gives no devmode for the printer";
    return false;
  }
  m_public.assign(static_cast<size_t>(size), 0);
  auto* devmode = reinterpret_cast<DEVMODEW*>(m_public.data());
  if (DocumentPropertiesW(nullptr, printer, nullptr, devmode, nullptr, DM_OUT_BUFFER) != IDOK) {
    error = "the print core cannot make the printer's devmode";
    return false;
  }

  Otpf::CDevmodeHandler handler(printer, Otpf::kPlugInKindUi, coreKind);
  const DWORD privateSize = handler.GetPrivateDevmodeSize();
  if (privateSize < Otpf::kPrivateDevmodeHeadSize) {
    error = "the driver's settings cannot be laid out";
    return false;
  }
  m_private.assign(privateSize, 0);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = devmode;
  param.pPublicDMOut = devmode;
  param.pOEMDMOut = m_private.data();
  param.cbBufSize = privateSize;

  m_manager = std::make_unique<Otpf::CDeviceModelMgrDdm>();
  if (m_uni != nullptr) m_manager->SetUniCoreHelper(m_uni);
  if (m_ps != nullptr) m_manager->SetPsCoreHelper(m_ps);
  m_manager->SetPrinter(printer);
  m_manager->SetPublicDevmode(devmode);
  m_manager->SetPrivateDevmode(m_private.data());
  m_manager->SetDescriptionAccess(description);
  const bool stored = SUCCEEDED(handler.GetDefaultDevmode(&param, false));
  if (!stored) {
    // No stored default yet: a fresh private devmode whose features are set
    // to their defaults below.
    Otpf::OEM_PRIVATE_DEVMODE_HEAD head{};
    head.Size = head.SizeCopy = privateSize;
    head.Signature = head.SignatureCopy = Otpf::kPrivateDevmodeSignature;
    head.Version = head.VersionCopy = Otpf::kPrivateDevmodeVersion;
    std::memcpy(m_private.data(), &head, sizeof head);
  }
  if (FAILED(m_manager->Open(1))) {
    error = "the device model cannot be set up";
    return false;
  }
  if (!stored) {
    std::list<std::string> features;
    m_manager->GetFeatureNameList(features);
    for (const std::string& feature : features) m_manager->ResetFeatureToDefault(feature);
  }
  m_manager->LoadPreservedValues(printer, 0, false, 0);
  return true;
}

std::vector<ItemInfo> CollectItems(Otpf::IDeviceModelMgr& manager) {
  std::vector<WORD> ids;
  manager.GetDdmIds(ids);
  std::vector<ItemInfo> items;
  std::set<WORD> seen;
  for (const WORD id : ids) {
    // An id that two adapters claim is served by one: show it once.
    if (id == 0 || !seen.insert(id).second) continue;
    ItemInfo item;
    item.id = id;
    DWORD storageClass = 0xFFFFFFFF;
    item.size = manager.GetDdmValueKind(id, &storageClass);
    ReadValue(manager, storageClass, item);
    items.push_back(std::move(item));
  }
  return items;
}

void WriteItemsText(std::ostream& out, const std::vector<ItemInfo>& items) {
  out << items.size() << " device-data items (id, kind, size, current value):\n";
  for (const ItemInfo& item : items) {
    char line[64];
    std::snprintf(line, sizeof line, "  %s  %-6s  %3u  ", Hex(item.id).c_str(), item.kind.c_str(),
                  static_cast<unsigned>(item.size));
    out << line << (item.readable ? (item.kind == "text" ? "\"" + item.value + "\"" : item.value) : "(unreadable)");
    if (!item.choices.empty()) {
      out << "  [of";
      for (size_t i = 0; i < item.choices.size(); ++i) out << (i == 0 ? " " : ", ") << item.choices[i];
      out << "]";
    }
    out << "\n";
  }
}

void WriteItemsJson(std::ostream& out, const std::vector<ItemInfo>& items, int indent) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  out << pad << "\"items\": [";
  for (size_t i = 0; i < items.size(); ++i) {
    const ItemInfo& item = items[i];
    out << (i == 0 ? "\n" : ",\n") << pad << "  {\"id\": " << item.id << ", \"hex\": " << JsonString(Hex(item.id))
        << ", \"kind\": " << JsonString(item.kind) << ", \"size\": " << item.size;
    if (item.readable) {
      out << ", \"value\": " << (item.kind == "number" ? item.value : JsonString(item.value));
    } else {
      out << ", \"value\": null";
    }
    if (!item.choices.empty()) {
      out << ", \"choices\": [";
      for (size_t c = 0; c < item.choices.size(); ++c) out << (c == 0 ? "" : ", ") << item.choices[c];
      out << "]";
    }
    out << "}";
  }
  out << (items.empty() ? "]" : "\n" + pad + "]");
}

}  // namespace otprint
