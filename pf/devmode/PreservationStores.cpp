/*
 * Maps each load and save mode to a concrete store for every kind of scope, by overriding the
 * StoreValue and FetchValue hooks of CPreservation. A value comes in as UTF-8, is widened, and
 * passes through a read or write primitive for a subkey; false means that the mode has no store in
 * that scope or that the access failed. The devmode scope also keeps encrypted features scrambled
 * in their slots and copies them to the UserInfo subkey, with m_changedSecrets marking those that
 * still have to be stored there. The NonDev scope keeps one value in binary form and can put the
 * user's own values before printer data.
 */
#include "pf/devmode/PreservationStores.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <winspool.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/common/Wipe.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/description/ModelId.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/PrivateDevmode.h"

namespace Otpf {

namespace {

constexpr WCHAR kNonDev[] = W("NonDev");
constexpr WCHAR kUserInfo[] = W("UserInfo");
// Two names for the same data: hexadecimal text under the first, binary under the second. The
// first is also the feature name that callers pass in; the second is used only inside the store.
constexpr WCHAR kSpecialPages[] = W("SpecialPagesSummary");
constexpr WCHAR kSpecialPagesEx[] = W("SpecialPagesSummary_Ex");
constexpr char kMailNotify[] = "MailNotify";

constexpr WORD kMailNotifyNonDevModels[] = {1968, 1984, 2000, 2048, 2064, 2080, 2096, 2144};

// Fetches one value through a primitive that speaks UTF-16.
template <class Read>
bool FetchWide(const std::string& name, std::string& text, Read read) {
  WString wide;
  // A failed read returns before `text` is assigned, so the caller's string keeps its earlier
  // content.
  if (!read(Utf8ToWide(name), wide)) return false;
  text = WideToUtf8(wide);
  return true;
}

}  // namespace

bool IsMailNotifyNonDevModel(WORD modelId) {
  return std::find(std::begin(kMailNotifyNonDevModels), std::end(kMailNotifyNonDevModels), modelId) !=
         std::end(kMailNotifyNonDevModels);
}

// Devmode ------------------------------------------------------------------------------------------------

namespace {

// Situation values that belong to one document or one printer, never to a
// saved setting.
bool IsKeptOutOfSettings(const std::string& name) {
  return name == "DocPropFileName" || name == "PrinterPreference";
}

}  // namespace

bool CPreservation_Devmode::StoreValue(DWORD mode, const std::string& name, const std::string& text) {
  WString setting;
  // The owner has to set the SettingName property before a save, since the setting's key path is
  // made from it. The other modes return false here without touching a store.
  if (mode != kLoadModeSavedSetting || IsKeptOutOfSettings(name) || !GetProperty(kPropSettingName, setting)) {
    return false;
  }
  return WriteUserString(GetFavoriteKeyPath(setting), Utf8ToWide(name), Utf8ToWide(text));
}

bool CPreservation_Devmode::FetchValue(DWORD mode, const std::string& name, std::string& text) {
  WString setting;
  // The same three conditions as in StoreValue, so a name that is kept out of a setting on saving
  // is not looked for there on loading either.
  if (mode != kLoadModeSavedSetting || IsKeptOutOfSettings(name) || !GetProperty(kPropSettingName, setting)) {
    return false;
  }
  return FetchWide(name, text, [&](const WString& wide, WString& out) {
    return ReadUserStringOrDefault(GetFavoriteKeyPath(setting), wide, out);
  });
}

HRESULT CPreservation_Devmode::GetFeatureText(BYTE* area, const char* name, std::string& text) {
  std::string stored;
  const CWipeOnExit wipe(stored);
  // The base returns an encrypted entry's text still scrambled. It goes into a local string that
  // is wiped on exit, and `text` is changed only once the read has succeeded.
  const HRESULT hr = CPreservation::GetFeatureText(area, name, stored);
  if (hr != S_OK) return hr;
  const CFeatureOnDevmode* entry = FindEntry(name);
  if (entry != nullptr && entry->IsEncrypted()) {
    // An empty slot can mean that the secret is held aside or that it was emptied since. A mark in
    // m_changedSecrets tells the second case, and then the empty text itself is the answer;
    // without the test the old secret would come back.
    if (stored.empty() && m_changedSecrets.count(name) == 0) ReadAside(name, stored);
    text = DecodeScrambledText(stored);
  } else {
    text.swap(stored);
  }
  return S_OK;
}

HRESULT CPreservation_Devmode::WriteEntryText(BYTE* area, CFeatureOnDevmode* entry, const char* text) {
  // Plain entries and null arguments are left to the base. For an encrypted entry the text is
  // scrambled, written, read back and compared; on a mismatch the slot gets its earlier bytes
  // again and the call fails.
  if (entry == nullptr || text == nullptr || !entry->IsEncrypted()) return CPreservation::WriteEntryText(area, entry, text);
  BYTE* target = area != nullptr ? area : m_area;
  const DWORD size = entry->GetSize();
  if (target == nullptr || size == 0) return E_FAIL;
  std::string scrambled = EncodeScrambledText(text);
  const CWipeOnExit wipeScrambled(scrambled);
  // An empty result for a text that is not empty counts as a failure, as it would otherwise be
  // stored as an emptied secret. An empty `text` is allowed and empties the slot.
  if (*text != '\0' && scrambled.empty()) return E_FAIL;
  // A secret that differs from what it reads now (its slot, else the value
  // held aside) is held aside anew at the next save, even when emptied.
  std::string name;
  // The entry is matched by address, because only the list knows its name. An entry that is not in
  // the list leaves `name` empty, so nothing is read aside for it and no mark is set.
  for (const auto& [entryName, candidate] : GetEntries())
    if (candidate.get() == entry) name = entryName;
  std::string current;
  const CWipeOnExit wipeCurrent(current);
  entry->ReadValueText(target, current);
  if (current.empty() && m_changedSecrets.count(name) == 0) ReadAside(name, current);
  // Settled before the slot is written, because the write replaces the value compared here. Both
  // sides are in scrambled form.
  const bool changed = current != scrambled;
  // A slot cuts a text that is too long for it, and a cut scrambled text
  // is another value: the slot must give back exactly what was written.
  std::vector<BYTE> earlier(size);
  const CWipeOnExit wipeEarlier(earlier);
  entry->ReadRaw(target, earlier.data(), size);
  std::string written;
  const CWipeOnExit wipeWritten(written);
  if (!entry->SetValueText(target, scrambled.c_str()) || !entry->ReadValueText(target, written) ||
      written != scrambled) {
    entry->WriteRaw(target, earlier.data(), size);
    return E_FAIL;
  }
  // Marked only after the write has been verified, so a failed write does not make the next save
  // replace the value held aside.
  if (changed && !name.empty()) m_changedSecrets.insert(name);
  return S_OK;
}

bool CPreservation_Devmode::ReadAside(const std::string& name, std::string& scrambled) {
  if (GetPrinter() == nullptr || name.empty()) return false;
  const WString key = Utf8ToWide(name);
  WString wide;
  const CWipeOnExit wipe(wide);
  // The user's value wins over the one in printer data, which is tried when the first is missing.
  // With m_asideMode at printer data the user's key is skipped. The Otpf:: prefix selects the free
  // function instead of the member of the same name.
  const bool found = (m_asideMode != kLoadModePrinterData && ReadUserKeyString(kUserInfo, key, wide)) ||
                     Otpf::ReadPrinterDataString(GetPrinter(), kUserInfo, key.c_str(), wide);
  if (!found) return false;
  scrambled = WideToUtf8(wide);
  return true;
}

bool CPreservation_Devmode::HoldSecretsAside(DWORD mode) {
  // Other modes, a missing area or a missing printer leave nothing to do and count as success.
  // False is returned only when a store write failed; the loop still goes on to the remaining
  // secrets.
  if ((mode != kLoadModePrinterData && mode != kLoadModeUser) || m_area == nullptr || GetPrinter() == nullptr)
    return true;
  bool kept = true;
  constexpr BYTE kZero = 0;
  for (const auto& [name, entry] : GetEntries()) {
    // The sum is made in 64 bits so that it cannot wrap. A slot may end exactly at the area's end:
    // offset 100 with size 32 fits an area of 132 bytes and is passed over in one of 131.
    if (!entry->IsEncrypted() || entry->GetSize() == 0 ||
        static_cast<UINT64>(entry->GetOffset()) + entry->GetSize() > m_areaSize)
      continue;
    std::string scrambled;
    const CWipeOnExit wipe(scrambled);
    if (!entry->ReadValueText(m_area, scrambled)) continue;
    // An empty text without a mark must not be stored, as it would overwrite the secret already
    // held aside. An empty text with a mark is stored, which is how an emptied secret reaches the
    // store.
    if (!scrambled.empty() || m_changedSecrets.count(name) != 0) {
      const WString key = Utf8ToWide(name);
      WString wide = Utf8ToWide(scrambled);
      const CWipeOnExit wipeWide(wide);
      const bool stored = mode == kLoadModeUser ? WriteUserString(kUserInfo, key, wide)
                                                : WritePrinterDataString(kUserInfo, key, wide);
      if (!stored) {
        // The secret stays in its slot and keeps its mark, so a later save can try again.
        kept = false;
        continue;
      }
      // Read back from here on in the mode it was kept in.
      m_userKeyLooked = false;
    }
    entry->WriteRaw(m_area, &kZero, 1);
    m_changedSecrets.erase(name);
  }
  return kept;
}

// Finds the encrypted entries whose slots lie wholly inside a private devmode of `size` bytes. The
// pointers belong to the scope and are valid only as long as its entries are.
std::vector<CFeatureOnDevmode*> CPreservation_Devmode::SecretsInside(DWORD size) const {
  std::vector<CFeatureOnDevmode*> secrets;
  if (GetDescription() == nullptr) return secrets;
  for (const auto& [name, entry] : GetEntries()) {
    if (!entry->IsEncrypted() || entry->GetSize() == 0) continue;
    // Here `size` counts the head as well, unlike m_areaSize, which covers the data area alone. A
    // shorter block simply has fewer secrets inside.
    if (static_cast<UINT64>(kPrivateDevmodeHeadSize) + entry->GetOffset() + entry->GetSize() > size) continue;
    secrets.push_back(entry.get());
  }
  return secrets;
}

void CPreservation_Devmode::SecureSecrets(BYTE* privateDevmode, DWORD size) {
  // The null and size tests must come before the flag byte is read. The flag makes a second call
  // do nothing; otherwise texts already scrambled would be scrambled again. Without a description
  // the flag stays unset, so the block can still be treated later.
  if (privateDevmode == nullptr || size < kPrivateDevmodeHeadSize || GetDescription() == nullptr ||
      privateDevmode[kSecretsScrambledOffset] == kSecretsScrambled) {
    return;
  }
  BYTE* area = privateDevmode + kPrivateDevmodeHeadSize;
  for (CFeatureOnDevmode* entry : SecretsInside(size)) {
    std::string plain;
    const CWipeOnExit wipe(plain);
    const bool read = entry->ReadValueText(area, plain);
    constexpr BYTE kZero = 0;
    entry->WriteRaw(area, &kZero, 1);
    // WriteEntryText does the scrambling and also marks the secret when it differs from the
    // current value, so that the next HoldSecretsAside stores it.
    if (read && !plain.empty()) WriteEntryText(area, entry, plain.c_str());
  }
  privateDevmode[kSecretsScrambledOffset] = kSecretsScrambled;
}

void CPreservation_Devmode::ZeroSecrets(BYTE* privateDevmode, DWORD size) {
  if (privateDevmode == nullptr) return;
  constexpr BYTE kZero = 0;
  for (CFeatureOnDevmode* entry : SecretsInside(size)) entry->WriteRaw(privateDevmode + kPrivateDevmodeHeadSize, &kZero, 1);
}

void CPreservation_Devmode::KeepSecrets(BYTE* privateDevmode, const BYTE* earlier, DWORD size) {
  if (privateDevmode == nullptr || earlier == nullptr) return;
  // Has to run before the copy below: the earlier bytes are taken over as they are, and scrambling
  // afterwards would treat them as plain text.
  SecureSecrets(privateDevmode, size);
  for (CFeatureOnDevmode* entry : SecretsInside(size)) {
    // The same position is used in both blocks, so `earlier` must have this scope's layout and at
    // least `size` readable bytes.
    const DWORD at = kPrivateDevmodeHeadSize + entry->GetOffset();
    BYTE* slot = privateDevmode + at;
    if (std::any_of(slot, slot + entry->GetSize(), [](BYTE b) { return b != 0; })) continue;
    std::memcpy(slot, earlier + at, entry->GetSize());
  }
}

void CPreservation_Devmode::SortEntries(std::vector<FeatureSlotDescriptor>& descriptors) {
  CDeviceDescription_PlugIn* description = GetDescription();
  if (description == nullptr) return;
  // The key is looked up by keyword, so an entry that is the feature's first
  // child (position 0) sorts by its text too.
  auto key = [description](const FeatureSlotDescriptor& d) {
    const DxdNodeRef feature{nullptr, d.featureNode};
    const char* text = nullptr;
    DWORD size = 0;
    // A feature without the keyword gets an empty key, and so sorts before those that have one.
    if (description->GetKeywordValue(&feature, &text, &size, "*DMOrder:", 0) != S_OK || text == nullptr) return "";
    return text;
  };
  // The texts stay in the description's pool while the scope sorts.
  std::vector<std::pair<std::string_view, FeatureSlotDescriptor>> keyed;
  keyed.reserve(descriptors.size());
  for (const FeatureSlotDescriptor& d : descriptors) keyed.emplace_back(key(d), d);
  // Texts compare their bytes as unsigned char.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) descriptors[i] = keyed[i].second;
}

// NonDev -------------------------------------------------------------------------------------------------

bool CPreservation_NonDev::Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword,
                                const char* featureType, const char* featureProperty, bool writeCache) {
  // A cache id that does not match the description's stamp is the sign that the stored values may
  // still be in their older form.
  if (description != nullptr && !IsFeatureDataCacheIdCurrent(printer, description->GetStamp())) {
    // The move works on the scope's own printer handle, which the base Open further down has not
    // been given yet.
    SetPrinter(printer);
    MoveSpecialPagesSummary();
  }
  return CPreservation::Open(description, printer, keyword, featureType, featureProperty, writeCache);
}

void CPreservation_NonDev::MoveSpecialPagesSummary() {
  HANDLE printer = GetPrinter();
  std::vector<BYTE> binary;
  // A binary value that is not empty means the move is already done, and it must not be
  // overwritten by an older text.
  if (ReadPrinterDataBinary(printer, kNonDev, kSpecialPagesEx, binary) && !binary.empty()) return;
  WString text;
  if (!Otpf::ReadPrinterDataString(printer, kNonDev, kSpecialPages, text)) return;
  // This is the scope's own override, which turns the hexadecimal text into bytes and writes them
  // under the _Ex name. The text is deleted only after that has worked, so a failure loses
  // nothing.
  if (!WritePrinterDataString(kNonDev, kSpecialPages, text)) return;
  // The scope's own handle may not be allowed to delete: a second one is.
  const COwnedPrinter admin = ReopenPrinter(printer, PRINTER_ALL_ACCESS);
  // When the second handle cannot be opened the old text remains, but ReadPrinterDataString
  // prefers the binary value, so it is not used.
  if (admin) DeletePrinterDataValue(admin.Get(), kNonDev, kSpecialPages);
}

void CPreservation_NonDev::LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) {
  // The user's values are kept from one fetch to the next, so each load drops them to let the next
  // read see the current ones.
  m_userValues.clear();
  // This event makes the values unread whatever the mode is, so that they are fetched anew even
  // under a mode that keeps loaded values.
  if (eventKind == kLoadDocPropFile) {
    InvalidateEntries();
    m_fetchMark = kValueUnread;
  }
  CPreservation::LoadValues(printer, mode, eventKind);
}

bool CPreservation_NonDev::StoreValue(DWORD mode, const std::string& name, const std::string& text) {
  const WString wideName = Utf8ToWide(name);
  const WString wideText = Utf8ToWide(text);
  switch (mode) {
    case kLoadModePrinterData:
      return WritePrinterDataString(kNonDev, wideName, wideText);
    case kLoadModeUser:
      return WriteUserString(kNonDev, wideName, wideText);
    case kLoadModeSavedSetting: {
      WString setting;
      // GetProperty comes first because it fills `setting`; without a setting name no key path is
      // made and the save fails.
      return GetProperty(kPropSettingName, setting) &&
             WriteUserString(GetFavoriteKeyPath(setting), wideName, wideText);
    }
    case kLoadModeDocPropFile:
      return WriteDocPropFileValue(kNonDev, wideName, wideText);
    default:
      return false;
  }
}

bool CPreservation_NonDev::FetchValue(DWORD mode, const std::string& name, std::string& text) {
  // Follows the stores of StoreValue and adds the description defaults. The calls are to the
  // members, so the overrides below take part: a read in user mode can end in printer data.
  return FetchWide(name, text, [&](const WString& wide, WString& out) {
    switch (mode) {
      case kLoadModePrinterData:
        return ReadPrinterDataString(kNonDev, wide, out);
      case kLoadModeUser:
        return ReadUserString(kNonDev, wide, out);
      case kLoadModeSavedSetting: {
        WString setting;
        return GetProperty(kPropSettingName, setting) && ReadUserStringOrDefault(GetFavoriteKeyPath(setting), wide, out);
      }
      case kLoadModeDocPropFile:
        return ReadDocPropFileValue(kNonDev, wide, out);
      case kLoadModeDefaults:
        return ReadDefaultText(wide, out);
      default:
        return false;
    }
  });
}

bool CPreservation_NonDev::LoadNonDev() {
  WString keyPath;
  // A printer without a per-printer key leaves the set empty, and ReadUserString then falls back
  // to printer data.
  if (!GetPrinterUserKeyPath(GetPrinter(), keyPath)) return false;
  CCurrentUserRegAccess key(keyPath + W("\\") + kNonDev);
  return key.EnumValues(m_userValues);
}

bool CPreservation_NonDev::ReadUserString(const WString& subKey, const WString& name, WString& text) {
  WString preference;
  // The user's own values count only while the PrinterPreference property is exactly "True". A
  // missing property, another text or a name the user has no value for leads to printer data.
  if (GetProperty(kPropPrinterPreference, preference) && preference == W("True")) {
    // An empty set stands both for "not loaded yet" and for "nothing there", so in the second case
    // the next read enumerates the key again.
    if (m_userValues.empty()) LoadNonDev();
    const auto it = m_userValues.find(name);
    if (it != m_userValues.end()) {
      text = it->second;
      return true;
    }
  }
  return ReadPrinterDataString(subKey, name, text);
}

bool CPreservation_NonDev::ReadPrinterDataString(const WString& subKey, const WString& name, WString& text) {
  if (name == kSpecialPages) {
    std::vector<BYTE> bytes;
    // The binary form is preferred and handed out as hexadecimal text, so bytes 01 20 become
    // "0120". When it is missing or empty, the text form under the plain name is read below.
    if (ReadPrinterDataBinary(GetPrinter(), subKey.c_str(), kSpecialPagesEx, bytes) && !bytes.empty()) {
      text = Utf8ToWide(BytesToHex(bytes.data(), static_cast<UINT32>(bytes.size())));
      return true;
    }
  }
  return CPreservation::ReadPrinterDataString(subKey, name, text);
}

bool CPreservation_NonDev::WritePrinterDataString(const WString& subKey, const WString& name, const WString& text) {
  if (name != kSpecialPages) return CPreservation::WritePrinterDataString(subKey, name, text);
  const std::string hex = WideToUtf8(text);
  DWORD count = 0;
  // The first call has no buffer and only finds the byte count; it is tested against E_FAIL alone,
  // while the converting call must return S_OK. "0120" gives a count of 2 and then the bytes 01
  // 20. With a count of 0 the conversion is skipped and an empty value is written, which the
  // reader treats as absent.
  if (HexToBytes(hex, nullptr, &count) == E_FAIL) return false;
  std::vector<BYTE> bytes(count);
  if (count != 0 && HexToBytes(hex, bytes.data(), &count) != S_OK) return false;
  bytes.resize(count);
  return WritePrinterDataBinary(GetPrinter(), subKey.c_str(), kSpecialPagesEx, bytes);
}

// User information ---------------------------------------------------------------------------------------

namespace {

// Both user-information scopes write printer data (mode 0) or the user's key
// (mode 1).
bool StoreUserInfoValue(CPreservation& scope, DWORD mode, const std::string& name, const std::string& text) {
  // The writes go through the scope's virtual primitives. Every other mode is refused, so user
  // information is not written to a saved setting or a document-property file from here.
  if (mode == kLoadModePrinterData) return scope.WritePrinterDataString(kUserInfo, Utf8ToWide(name), Utf8ToWide(text));
  if (mode == kLoadModeUser) return scope.WriteUserString(kUserInfo, Utf8ToWide(name), Utf8ToWide(text));
  return false;
}

}  // namespace

bool CPreservation_UserInfo_DocProp::StoreValue(DWORD mode, const std::string& name, const std::string& text) {
  return StoreUserInfoValue(*this, mode, name, text);
}

bool CPreservation_UserInfo_DocProp::FetchValue(DWORD mode, const std::string& name, std::string& text) {
  // For the listed models this one value may also lie under NonDev, so it gets the longer searches
  // below instead of the usual single read.
  const bool oldMailNotify = name == kMailNotify && IsMailNotifyNonDevModel(GetModelId(GetDescription()));
  return FetchWide(name, text, [&](const WString& wide, WString& out) {
    switch (mode) {
      case kLoadModePrinterData:
        if (oldMailNotify) {
          // The first place that has the value ends the search: UserInfo, then NonDev, then the
          // description default.
          return Otpf::ReadPrinterDataString(GetPrinter(), kUserInfo, wide.c_str(), out) ||
                 Otpf::ReadPrinterDataString(GetPrinter(), kNonDev, wide.c_str(), out) || ReadDefaultText(wide, out);
        }
        return ReadPrinterDataString(kUserInfo, wide, out);
      case kLoadModeUser:
        if (oldMailNotify) {
          // Both of the user's subkeys come before both of the printer's, so a user's value under
          // NonDev wins over a printer value under UserInfo. The description default is reached
          // only when all four are missing.
          return ReadPrinterUserString(GetPrinter(), kUserInfo, wide, out) ||
                 ReadPrinterUserString(GetPrinter(), kNonDev, wide, out) ||
                 Otpf::ReadPrinterDataString(GetPrinter(), kUserInfo, wide.c_str(), out) ||
                 Otpf::ReadPrinterDataString(GetPrinter(), kNonDev, wide.c_str(), out) || ReadDefaultText(wide, out);
        }
        return ReadUserString(kUserInfo, wide, out);
      case kLoadModeDefaults:
        return ReadDefaultText(wide, out);
      default:
        return false;
    }
  });
}

bool CPreservation_UserInfo_UserOnly::StoreValue(DWORD mode, const std::string& name, const std::string& text) {
  return StoreUserInfoValue(*this, mode, name, text);
}

bool CPreservation_UserInfo_UserOnly::FetchValue(DWORD mode, const std::string& name, std::string& text) {
  return FetchWide(name, text, [&](const WString& wide, WString& out) {
    // Only the user's key and the defaults are asked directly; printer data mode returns false
    // here.
    if (mode == kLoadModeUser) return ReadUserString(kUserInfo, wide, out);
    if (mode == kLoadModeDefaults) return ReadDefaultText(wide, out);
    return false;
  });
}

// Temporary ----------------------------------------------------------------------------------------------

bool CPreservation_Temp::StoreValue(DWORD mode, const std::string&, const std::string&) {
  // Nothing is written. A save in printer data mode is merely reported as done, and any other mode
  // as not stored.
  return mode == kLoadModePrinterData;
}

bool CPreservation_Temp::FetchValue(DWORD mode, const std::string& name, std::string& text) {
  // The mode that elsewhere stands for no store is the one in which this scope supplies values,
  // taken from the description defaults.
  if (mode != kLoadModeNothing) return false;
  return FetchWide(name, text, [&](const WString& wide, WString& out) { return ReadDefaultText(wide, out); });
}

}  // namespace Otpf
