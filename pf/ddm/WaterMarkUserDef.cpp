// The user's watermarks, kept per user in the registry.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <stdexcept>

#include <windows.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/Watermark.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace Otpf {

namespace {

enum class ValueKind { kOption, kWide, kBinary, kNumber };
struct StoredValue {
  const char* feature;
  ValueKind kind;
};
// In the order they are written, read and compared.
constexpr std::array<StoredValue, 14> kStoredValues = {{
    {"wmType", ValueKind::kOption},
    {"wmText", ValueKind::kWide},
    {"wmBitmap", ValueKind::kWide},
    {"wmTimeFormat", ValueKind::kOption},
    {"wmLogfont", ValueKind::kBinary},
    {"wmColor", ValueKind::kNumber},
    {"wmAngle", ValueKind::kNumber},
    {"wmDensity", ValueKind::kNumber},
    {"wmScale", ValueKind::kNumber},
    {"wmPosition", ValueKind::kOption},
    {"wmHorizontal", ValueKind::kNumber},
    {"wmVertical", ValueKind::kNumber},
    {"wmRepeatOnWholePage", ValueKind::kOption},
    {"wmBorder", ValueKind::kOption},
}};

WString HexName(const WString& name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  WString out;
  for (const WCHAR unit : name) {
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(static_cast<WCHAR>(kDigits[(unit >> shift) & 0xF]));
  }
  return out;
}

// A subkey name that is not such text decodes to the empty name.
WString NameOfHex(const WString& hex) {
  if (hex.size() % 4 != 0) return {};
  WString out;
  for (size_t i = 0; i < hex.size(); i += 4) {
    unsigned value = 0;
    for (size_t j = 0; j < 4; ++j) {
      const WCHAR c = hex[i + j];
      unsigned digit = 0;
      if (c >= u'0' && c <= u'9') {
        digit = c - u'0';
      } else if (c >= u'a' && c <= u'f') {
        digit = c - u'a' + 10;
      } else if (c >= u'A' && c <= u'F') {
        digit = c - u'A' + 10;
      } else {
        return {};
      }
      value = value * 16 + digit;
    }
    out.push_back(static_cast<WCHAR>(value));
  }
  return out;
}

WString Wide(const char* text) { return Utf8ToWide(text); }

// The current feature value in its stored form.
struct FeatureValue {
  WString text;
  std::vector<BYTE> bytes;
  DWORD number = 0;
};

FeatureValue ReadFeature(IDataMgr& dataMgr, const StoredValue& value) {
  FeatureValue out;
  switch (value.kind) {
    case ValueKind::kOption: {
      std::string option;
      dataMgr.GetOptionString(value.feature, option);
      out.text = Utf8ToWide(option);
      break;
    }
    case ValueKind::kWide:
      GetOptionWide(dataMgr, value.feature, out.text);
      break;
    case ValueKind::kBinary: {
      out.bytes.assign(sizeof(LOGFONTW), 0);
      DWORD size = static_cast<DWORD>(out.bytes.size());
      if (FAILED(dataMgr.GetBinaryValue(value.feature, out.bytes.data(), &size))) size = 0;
      out.bytes.resize(std::min<size_t>(size, sizeof(LOGFONTW)));
      out.bytes.resize(sizeof(LOGFONTW), 0);
      break;
    }
    case ValueKind::kNumber: {
      LONG number = 0;
      GetOptionInt(dataMgr, value.feature, number);
      out.number = static_cast<DWORD>(number);
      break;
    }
  }
  return out;
}

}  // namespace

CWaterMarkUserDef::CWaterMarkUserDef(IDataMgr& dataMgr) {
  // A printer whose description cannot be read (the reader throws) keeps
  // its watermarks where a description without a key of its own does.
  try {
    GetUserRegistryBaseKey(m_keyPath, dataMgr.GetPrinter());
  } catch (const std::exception&) {
    m_keyPath = W("Software\\Undefined\\Print Driver Data");
  }
  m_keyPath += W("\\WaterMark");
}

std::shared_ptr<CWaterMarkUserDef> CWaterMarkUserDef::ForDescription(IDataMgr& dataMgr) {
  return std::static_pointer_cast<CWaterMarkUserDef>(detail::KeptWithDescription(
      dataMgr, "watermarks of the user", [&dataMgr] { return std::make_shared<CWaterMarkUserDef>(dataMgr); }));
}

HRESULT CWaterMarkUserDef::GetNames(std::vector<WString>& names) {
  DWORD unreadable = 0;
  return GetNames(names, unreadable);
}

HRESULT CWaterMarkUserDef::GetNames(std::vector<WString>& names, DWORD& unreadable) {
  names.clear();
  unreadable = 0;
  std::vector<WString> keys;
  // No key yet: no watermark of the user's.
  if (!CCurrentUserRegAccess(m_keyPath).EnumSubKeys(keys, unreadable)) return S_OK;
  const size_t count = keys.size() + unreadable;
  struct Entry {
    DWORD order;
    WString name;
  };
  std::vector<Entry> placed;
  std::vector<WString> unplaced;
  for (const WString& hex : keys) {
    WString name = NameOfHex(hex);
    // Not a watermark's key: listing it would offer "no watermark" by name.
    if (name.empty()) {
      ++unreadable;
      continue;
    }
    DWORD order = 0;
    if (!CCurrentUserRegAccess(m_keyPath + W("\\") + hex).GetDword(W("Order"), order)) order = 0;
    // Two processes saving at once can repeat an order, and a key written
    // by hand can have any: every entry keeps its place in the list, and
    // the next save numbers them again.
    if (order < count) {
      placed.push_back({order, std::move(name)});
    } else {
      unplaced.push_back(std::move(name));
    }
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
  for (Entry& entry : placed) names.push_back(std::move(entry.name));
  names.insert(names.end(), std::make_move_iterator(unplaced.begin()), std::make_move_iterator(unplaced.end()));
  return S_OK;
}

std::unique_ptr<CCurrentUserRegAccess> CWaterMarkUserDef::EntryAccess(const WString& name) {
  return std::make_unique<CCurrentUserRegAccess>(m_keyPath + W("\\") + HexName(name));
}

void CWaterMarkUserDef::WriteOrders(const std::vector<WString>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const std::unique_ptr<CCurrentUserRegAccess> entry = EntryAccess(names[i]);
    DWORD order = 0;
    if (!entry->GetDword(W("Order"), order) || order != i) entry->SetDword(W("Order"), static_cast<DWORD>(i));
  }
}

bool CWaterMarkUserDef::HasName(const WString& name) {
  std::vector<WString> names;
  GetNames(names);
  for (const WString& stored : names) {
    if (stored == name) return true;
  }
  return false;
}

DWORD CWaterMarkUserDef::GetCount() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS) {
    count = 0;
  }
  RegCloseKey(key);
  return count;
}

DWORD CWaterMarkUserDef::GetMaxCount(IDataMgr& dataMgr) {
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(dataMgr, "Watermark", options, 0))) options.clear();
  // One option stands for no watermark; a description without the feature
  // offers the user none of his own.
  const int64_t slots = static_cast<int64_t>(options.size()) - 1;
  return static_cast<DWORD>(std::clamp<int64_t>(slots, 0, UINT32_MAX));
}

namespace {

// Writes one value of the current features into the entry; false when the
// write fails.
bool WriteFeature(IDataMgr& dataMgr, CCurrentUserRegAccess& entry, const StoredValue& value) {
  const FeatureValue current = ReadFeature(dataMgr, value);
  const WString valueName = Wide(value.feature);
  switch (value.kind) {
    case ValueKind::kOption:
    case ValueKind::kWide: return entry.SetString(valueName.c_str(), current.text);
    case ValueKind::kBinary:
      return entry.SetBinary(valueName.c_str(), current.bytes.data(), static_cast<DWORD>(current.bytes.size()));
    case ValueKind::kNumber: return entry.SetDword(valueName.c_str(), current.number);
  }
  return false;
}

}  // namespace

HRESULT CWaterMarkUserDef::Save(IDataMgr& dataMgr, const WString& name) {
  if (!HexKeyNameProblem(name).empty()) return E_FAIL;
  std::vector<WString> names;
  if (FAILED(GetNames(names))) return E_FAIL;
  const bool isNew = std::find(names.begin(), names.end(), name) == names.end();
  const std::unique_ptr<CCurrentUserRegAccess> entry = EntryAccess(name);
  bool written = true;
  if (isNew) {
    if (GetCount() >= GetMaxCount(dataMgr)) return E_FAIL;
    written = entry->SetDword(W("Order"), static_cast<DWORD>(names.size()));
    names.push_back(name);
  }
  for (const StoredValue& value : kStoredValues) {
    if (!written) break;
    written = WriteFeature(dataMgr, *entry, value);
  }
  if (!written) {
    // A new watermark is stored whole or not at all; an old one that could
    // not be written over is answered as a failure.
    if (isNew) DeleteKey(name);
    return E_FAIL;
  }
  WriteOrders(names);
  return S_OK;
}

HRESULT CWaterMarkUserDef::Load(IDataMgr& dataMgr, const WString& name) {
  if (!HasName(name)) return E_FAIL;
  std::string typeBefore;
  dataMgr.GetOptionString("wmType", typeBefore);
  SetOptionWide(dataMgr, "wmName", name);
  const std::unique_ptr<CCurrentUserRegAccess> access = EntryAccess(name);
  CCurrentUserRegAccess& entry = *access;
  // A value that is missing or of another type leaves its feature alone.
  for (const StoredValue& value : kStoredValues) {
    const WString valueName = Wide(value.feature);
    switch (value.kind) {
      case ValueKind::kOption: {
        WString text;
        if (entry.GetString(valueName.c_str(), text)) dataMgr.SetOptionString(value.feature, WideToUtf8(text));
        break;
      }
      case ValueKind::kWide: {
        WString text;
        if (entry.GetString(valueName.c_str(), text)) SetOptionWide(dataMgr, value.feature, text);
        break;
      }
      case ValueKind::kBinary: {
        // A shorter font fills the record from its start; a longer one is
        // not a font and is left out.
        std::array<BYTE, sizeof(LOGFONTW)> font{};
        DWORD size = static_cast<DWORD>(font.size());
        if (entry.GetBinary(valueName.c_str(), font.data(), size)) {
          dataMgr.SetBinaryValue(value.feature, font.data(), sizeof(LOGFONTW));
        }
        break;
      }
      case ValueKind::kNumber: {
        DWORD number = 0;
        if (entry.GetDword(valueName.c_str(), number)) SetOptionInt(dataMgr, value.feature, static_cast<LONG>(number));
        break;
      }
    }
  }
  std::string pdl;
  std::string options;
  std::string typeAfter;
  dataMgr.GetOptionString("PDLKind", pdl);
  dataMgr.GetOptionString("WatermarkOptions", options);
  dataMgr.GetOptionString("wmType", typeAfter);
  // A bitmap cannot be drawn transparently by the PostScript path.
  if (pdl == "PS" && options == "Transparency" && typeAfter == "Bitmap" && typeBefore != "Bitmap") {
    dataMgr.SetOptionString("WatermarkOptions", "Background");
  }
  return S_OK;
}

bool CWaterMarkUserDef::IsModified(IDataMgr& dataMgr) {
  WString name;
  GetOptionWide(dataMgr, "wmName", name);
  const std::unique_ptr<CCurrentUserRegAccess> access = EntryAccess(name);
  CCurrentUserRegAccess& entry = *access;
  for (const StoredValue& value : kStoredValues) {
    const FeatureValue current = ReadFeature(dataMgr, value);
    const WString valueName = Wide(value.feature);
    switch (value.kind) {
      case ValueKind::kOption:
      case ValueKind::kWide: {
        WString stored;
        entry.GetString(valueName.c_str(), stored);
        if (stored != current.text) return true;
        break;
      }
      case ValueKind::kBinary: {
        // Compared as Load would apply it: a shorter font padded with zeros;
        // a longer one, which Load leaves out, differs.
        std::vector<BYTE> stored(sizeof(LOGFONTW), 0);
        DWORD size = static_cast<DWORD>(stored.size());
        if (!entry.GetBinary(valueName.c_str(), stored.data(), size)) return true;
        if (stored != current.bytes) return true;
        break;
      }
      case ValueKind::kNumber: {
        DWORD stored = 0;
        entry.GetDword(valueName.c_str(), stored);
        if (stored != current.number) return true;
        break;
      }
    }
  }
  return false;
}

HRESULT CWaterMarkUserDef::SaveOrRevert(IDataMgr& dataMgr, bool revert) {
  WString name;
  GetOptionWide(dataMgr, "wmName", name);
  return revert ? Load(dataMgr, name) : Save(dataMgr, name);
}

HRESULT CWaterMarkUserDef::Delete(const WString& name) {
  std::vector<WString> names;
  if (FAILED(GetNames(names))) return E_FAIL;
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return E_FAIL;
  // The key goes first: a delete that fails leaves every order as it was.
  if (FAILED(DeleteKey(name))) return E_FAIL;
  names.erase(found);
  WriteOrders(names);
  return S_OK;
}

HRESULT CWaterMarkUserDef::DeleteKey(const WString& name) {
  // The empty name has no subkey: its hexadecimal form names the store's key.
  if (name.empty()) return E_FAIL;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return E_FAIL;
  const LSTATUS status = RegDeleteKeyW(key, HexName(name).c_str());
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT CWaterMarkUserDef::DeleteAll() {
  if (GetCount() == 0) return S_OK;
  return RegDeleteTreeW(HKEY_CURRENT_USER, m_keyPath.c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace Otpf
