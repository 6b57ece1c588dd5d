/*
 * Lists a manager's device-data items with their current values and writes them as text or JSON.
 * CollectItems asks the manager for its ids, finds the storage class of each new one and lets
 * ReadValue fetch the value by the call that fits the class. The two writers work from the
 * resulting list alone, so they need no manager. An item whose value cannot be read stays in the
 * list, marked unreadable.
 */
#include "tools/otprint/DescribeItems.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "pal/base/utf.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmEscapeItems.h"
#include "pf/ddm/DeviceModelMgrDdm.h"
#include "pf/model/DeviceModelMgr.h"
#include "tools/otprint/DescribeLayout.h"

namespace otprint {

namespace {

// Pads to four digits, which a WORD cannot exceed: 11 gives "0x000B", and these six characters and
// the terminator fit the buffer.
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
      item.readable = SUCCEEDED(manager.GetDeviceDataItems().GetDdmValue(nullptr, 0, item.id, &value));
      if (item.readable) item.value = std::to_string(value);
      // The choices are asked for even when the value cannot be read, so an unreadable number may
      // still show its list.
      manager.GetDeviceDataItems().GetDdmValueList(item.id, item.choices);
      break;
    }
    case Otpf::kDdmStoredText: {
      item.kind = "text";
      const WCHAR* text = nullptr;
      item.readable =
          SUCCEEDED(manager.GetDeviceDataItems().GetDdmStringCached(nullptr, 0, item.id, &text)) && text != nullptr;
      if (item.readable) item.value = pal::utf::ToUtf8(WStringView(text));
      // A password's item holds it scrambled, which gives it back to anyone
      // with the key: shown only as whether it is set, as describe does.
      if (item.readable && Otpf::IsHiddenEscapeItem(item.id) && !item.value.empty()) {
        // The scrambled text is overwritten before the marker replaces it. An empty value skips
        // this step and stays empty, which shows that nothing is set.
        std::fill(item.value.begin(), item.value.end(), '\0');
        item.value = "(set, not shown)";
      }
      break;
    }
    case Otpf::kDdmStoredRecord: {
      item.kind = "font";
      LOGFONTW font{};
      item.readable = SUCCEEDED(manager.GetDeviceDataItems().GetDdmRecordW(item.id, &font));
      if (item.readable) {
        // A face name that fills the whole array has no terminator, so the search stops at
        // LF_FACESIZE.
        const WCHAR* end = std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, WCHAR{0});
        const std::string face = pal::utf::ToUtf8(WStringView(font.lfFaceName, end - font.lfFaceName));
        item.value = (face.empty() ? "(no face)" : face) + ", height " + std::to_string(font.lfHeight);
      }
      break;
    }
    default:
      // No read is tried, so `readable` stays false and the item is listed without a value.
      item.kind = "unknown";
      break;
  }
}

}  // namespace

Otpf::DeviceModelMgrFactory ItemManagerFactory() {
  return [] { return std::make_unique<Otpf::CDeviceModelMgrDdm>(); };
}

std::vector<ItemInfo> CollectItems(Otpf::IDeviceModelMgr& manager) {
  std::vector<WORD> ids;
  manager.GetDeviceDataItems().GetDdmIds(ids);
  std::vector<ItemInfo> items;
  std::set<WORD> seen;
  for (const WORD id : ids) {
    // An id that two adapters claim is served by one: show it once.
    if (id == 0 || !seen.insert(id).second) continue;
    ItemInfo item;
    item.id = id;
    DWORD storageClass = 0xFFFFFFFF;
    item.size = manager.GetDeviceDataItems().GetDdmValueKind(id, &storageClass);
    ReadValue(manager, storageClass, item);
    items.push_back(std::move(item));
  }
  return items;
}

void WriteItemsText(std::ostream& out, const std::vector<ItemInfo>& items) {
  out << items.size() << " device-data items (id, kind, size, current value):\n";
  for (const ItemInfo& item : items) {
    // The fixed columns come to about thirty characters at their widest; the value, which may be
    // longer, goes straight to the stream.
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
      // Numbers go out bare, while a text or font needs quoting and escaping. An unreadable item
      // gets null, which keeps it distinct from an empty text.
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
