// Any stream is taken whole or refused whole; a taken stream leaves a record
// that serialises again and parses back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pf/ddm/JobInfoRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both records outlive the run, so Init has to clear what the previous input left in them before
  // anything is compared.
  static Otpf::CJobInfoRecord* record = new Otpf::CJobInfoRecord;
  static Otpf::CJobInfoRecord* again = new Otpf::CJobInfoRecord;
  record->Init();
  // The low bit of the last byte picks the encoding, and that byte stays part of the stream handed
  // to ReadSerialized.
  const bool utf8 = size > 0 && (data[size - 1] & 1);
  record->SetUtf8(utf8);
  std::vector<BYTE> before(record->GetSerializedSize());
  record->Serialize(before.data(), static_cast<DWORD>(before.size()));
  if (!record->ReadSerialized(data, size)) {
    std::vector<BYTE> after(record->GetSerializedSize());
    record->Serialize(after.data(), static_cast<DWORD>(after.size()));
    if (after != before) std::abort();
    return 0;
  }
  std::vector<BYTE> bytes(record->GetSerializedSize());
  if (record->Serialize(bytes.data(), static_cast<DWORD>(bytes.size())) != bytes.size()) std::abort();
  again->Init();
  again->SetUtf8(utf8);
  if (!again->ReadSerialized(bytes.data(), bytes.size())) std::abort();
  for (const Otpf::JobInfoItemRow& row : Otpf::kJobInfoItems) {
    const DWORD n = record->GetItemSize(row.id);
    // Sizes are compared first, so memcmp gets a length that holds for both slots and is 0 for an
    // absent item.
    if (n != again->GetItemSize(row.id) || std::memcmp(record->GetItemData(row.id), again->GetItemData(row.id), n))
      std::abort();
    WCHAR wide[2048];
    // The result is ignored because an item 22 text may exceed the buffer.
    if (row.type == Otpf::kJobItemText) record->GetItemWide(row.id, wide, sizeof(wide));
  }
  return 0;
}
