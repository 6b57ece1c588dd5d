/*
 * Makes, converts and validates the plug-in's private devmode block and keeps the public devmode
 * fields in line with it. A default is looked for in the handler's copy, then in the printer's
 * data, then in a driver file; AcceptDefault checks what the two stores give and keeps it as the
 * copy. CreateDefaultDevmode builds a new default and offers it to the same places.
 * ValidateDevmode converts the caller's block into the output, renews its header and then settles
 * the paper fields. SyncPublicFields is a separate step that applies the emulation rules of the
 * configuration file. The description, preservation scope, emulation table and lite access are set
 * up on first use and shared by later calls.
 */
#include "pf/devmode/DevmodeHandler.h"

#include <winspool.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <list>

#include "pf/common/DriverInfo.h"
#include "pf/common/LittleEndian.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/Log.h"
#include "pf/common/OtFile.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/SettingsLock.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/FormDBAccess.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

// Byte offsets into the private block, for the fields that are read or written in place. In an
// input block the size copy tells how many bytes ConvertFromOldVersion may carry over.
constexpr DWORD kSizeCopyOffset = 12;
constexpr DWORD kModelIdOffset = 24;
// A byte set to 1 by WriteModelInfo; GetDefaultDevmode makes its locale check only on a stored
// default where it is not zero.
constexpr DWORD kFreshDefaultOffset = 28;
// Holds 1 when the block was made under a Letter locale and 0 otherwise, so that a later change of
// locale can be noticed.
constexpr DWORD kLetterLocaleOffset = 29;
// The least an input private devmode must hold to be read at all: the
// older head.
constexpr DWORD kMinInputBlock = kOldPrivateDevmodeHeadSize;
// Versions below this carry only the two flags.
constexpr DWORD kFlagsOnlyVersion = 0x10000000;

// Where a public devmode field ends: the dmSize it needs.
constexpr size_t kPaperFieldsEnd = offsetof(DEVMODEW, dmPaperWidth) + sizeof(SHORT);
constexpr size_t kResolutionEnd = offsetof(DEVMODEW, dmYResolution) + sizeof(SHORT);
constexpr size_t kColorEnd = offsetof(DEVMODEW, dmColor) + sizeof(SHORT);
constexpr size_t kFieldsEnd = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
// 64 bytes of device name, four WORDs, the fields DWORD and four SHORTs: 64 + 8 + 4 + 8 = 84. The
// sum holds only with two-byte characters and the Windows field order.
static_assert(kPaperFieldsEnd == 84);

constexpr WCHAR kConfigExtension[] = W(".cfg");
constexpr WCHAR kDefaultFileExtension[] = W(".dxdm");

// The version of a block that holds at least the older head.
DWORD BlockVersion(const BYTE* block) {
  // Only the older head's bytes are copied, since the block may hold no more; whatever the current
  // head has beyond them stays zero.
  OEM_PRIVATE_DEVMODE_HEAD head{};
  std::memcpy(&head, block, kOldPrivateDevmodeHeadSize);
  return GetPrivateDevmodeVersion(head);
}

// Only the upper 16 bits count: versions that differ in the lower 16 bits alone can use each
// other's stored defaults.
bool SameRelease(DWORD version) { return (version >> 16) == (kPrivateDevmodeVersion >> 16); }

// The text of an attribute answer that `read` (type, data, size) gives: up
// to its zero, inside its size; false for a failure or another type.
template <class Read>
bool ReadAttributeText(Read read, std::string& text) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // On failure the text keeps its former value, so callers must test the result before they use
  // it.
  if (FAILED(read(&type, &data, &size)) || type != kADT_ASCII || data == nullptr) return false;
  const char* chars = reinterpret_cast<const char*>(data);
  // The data need not end with a zero: strnlen stops at the given size at the latest.
  text.assign(chars, strnlen(chars, size));
  return true;
}


}  // namespace

// Without a printer the path stays empty, and GetEmulationConfig then asks for the table with a
// null path, which gives none.
CDevmodeHandler::CDevmodeHandler(HANDLE printer, DWORD plugInKind, DWORD coreKind)
    : m_printer(printer), m_plugInKind(plugInKind), m_coreKind(coreKind) {
  LoadConfig(printer != nullptr ? FindDependentFile(printer, kConfigExtension) : WString());
}

// Looks for the configuration among the files of the driver information the caller already has,
// instead of asking through the printer handle.
CDevmodeHandler::CDevmodeHandler(HANDLE printer, DWORD plugInKind, DWORD coreKind, const DRIVER_INFO_3W* driver)
    : m_printer(printer), m_plugInKind(plugInKind), m_coreKind(coreKind) {
  LoadConfig(printer != nullptr ? FindDependentFileIn(driver, kConfigExtension) : WString());
}

void CDevmodeHandler::LoadConfig(const WString& config) {
  // The process's log takes the first printer's configuration only.
  if (!config.empty()) CLog::OfferConfigPath(config);
  // Only the path is kept here; the emulation rules are read from it when they are first needed.
  m_configPath = config;
}

const DevmodeEmulationConfig* CDevmodeHandler::GetEmulationConfig() {
  // The flag is separate from the pointer because null is a valid answer. A configuration that
  // could not be read is not tried again during this handler's life.
  if (!m_emulationRead) {
    m_emulation = LoadDevmodeEmulationConfig(m_configPath.empty() ? nullptr : m_configPath.c_str());
    m_emulationRead = true;
  }
  return m_emulation.get();
}

CDevmodeHandler::~CDevmodeHandler() = default;

// A lookup that finds nothing is not remembered, so the next call tries again. Callers must expect
// null, which is also the answer without a printer.
CDeviceDescription_PlugIn* CDevmodeHandler::BindDescription() {
  if (m_description == nullptr && m_printer != nullptr)
    m_description = CDXDSingleton::GetInstance()->GetDescription(m_printer);
  return m_description;
}

std::unique_ptr<CDMLiteAccess> CDevmodeHandler::CreateLiteAccess(CDeviceDescription_PlugIn* description,
                                                                 DEVMODEW* devmode, BYTE* privateDevmode) {
  // The handler knows which core called it; the access reads that core's
  // keyword map.
  return std::make_unique<CDMLiteAccess>(m_printer, description, devmode, privateDevmode, nullptr, m_coreKind);
}

namespace {

// The description model over the output private devmode, its scopes loaded
// as for printer properties.
class CDescriptionSyncModel : public CDevmodeSyncModel {
 public:
  CDescriptionSyncModel(CDeviceDescription_PlugIn* description, BYTE* privateDevmode, HANDLE printer,
                        DWORD coreKind)
      : m_model(description, privateDevmode, printer, coreKind) {
    // Loaded during construction, so the scopes are in place before the first option is read or
    // set through the interface.
    m_model.LoadPreservedValues(printer, kLoadPrinterProperties);
  }
  HRESULT EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) override {
    return m_model.EnumOptions(feature, names, count);
  }
  HRESULT GetOption(const char* feature, const char** option) override { return m_model.GetOption(feature, option); }
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override {
    return m_model.SetOption(pair, result);
  }
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override {
    return m_model.GetFeatureAttribute(feature, attribute, type, data, size);
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    return m_model.GetOptionAttribute(feature, option, attribute, type, data, size);
  }

 private:
  CDeviceModel_PlugIn m_model;
};

}  // namespace

std::unique_ptr<CDevmodeSyncModel> CDevmodeHandler::CreateSyncModel(CDeviceDescription_PlugIn* description,
                                                                   BYTE* privateDevmode, HANDLE printer) {
  // SyncPublicFields reports a null model as a failure, so a missing description or output block
  // ends the sync before a public field changes.
  if (description == nullptr || privateDevmode == nullptr) return nullptr;
  return std::make_unique<CDescriptionSyncModel>(description, privateDevmode, printer, m_coreKind);
}

// Opens the scope once and shares it. The member is set only after Open succeeds, so a failure
// leaves nothing half open and the next call starts again. Success also means that m_description
// is bound, which FillDefaults relies on.
bool CDevmodeHandler::OpenPreservation() {
  if (m_preservation != nullptr) return true;
  CDeviceDescription_PlugIn* description = BindDescription();
  if (description == nullptr) return false;
  auto scope = std::make_unique<CPreservation_Devmode>(m_coreKind);
  if (!scope->Open(description, m_printer, "OEMDM_MUST", nullptr, nullptr, false)) return false;
  m_preservation = std::move(scope);
  return true;
}

// The one gate to m_defaultCopy. A block must be longer than its head, fit the capacity, be of the
// current release and have a Size within the bytes given. A refused block leaves an earlier copy
// untouched. The returned pointer is into the copy and holds until the next block is accepted.
const BYTE* CDevmodeHandler::AcceptDefault(const BYTE* bytes, size_t count) {
  if (bytes == nullptr || count <= kPrivateDevmodeHeadSize || count > kDefaultDevmodeCapacity) return nullptr;
  const OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(bytes);
  if (!SameRelease(GetPrivateDevmodeVersion(head))) return nullptr;
  // A Size beyond the bytes stored would make every copy of the default
  // read past them.
  if (head.Size < kPrivateDevmodeHeadSize || head.Size > count) return nullptr;
  m_defaultCopy.assign(bytes, bytes + count);
  m_hasDefault = true;
  return m_defaultCopy.data();
}

// Goes to the printer's data even when a copy is already held, and replaces the copy if the stored
// block is accepted.
const BYTE* CDevmodeHandler::ReadStoredDefault() {
  if (m_printer == nullptr) return nullptr;
  std::vector<BYTE> bytes;
  if (!ReadPrinterDataBinary(m_printer, nullptr, kStoredDefaultReadName, bytes)) return nullptr;
  return AcceptDefault(bytes.data(), bytes.size());
}

const BYTE* CDevmodeHandler::ReadDefaultFile() {
  if (m_printer == nullptr) return nullptr;
  const WString path = FindDependentFile(m_printer, kDefaultFileExtension);
  if (path.empty()) return nullptr;
  COtFile file;
  if (!file.Open(path.c_str(), COtFile::modeRead)) return nullptr;
  std::vector<BYTE> bytes(kDefaultDevmodeCapacity);
  size_t count = 0;
  // A read may give fewer bytes than asked for, so it is repeated until the buffer is full or
  // nothing more comes. Of a longer file only the first kDefaultDevmodeCapacity bytes are taken,
  // and AcceptDefault refuses them if the block's Size goes beyond.
  while (count < bytes.size()) {
    const DWORD got = file.Read(bytes.data() + count, static_cast<DWORD>(bytes.size() - count));
    if (got == 0) break;
    count += got;
  }
  return AcceptDefault(bytes.data(), count);
}

bool CDevmodeHandler::WriteStoredDefault(const BYTE* privateDevmode) {
  if (privateDevmode == nullptr || m_printer == nullptr) return false;
  // The block's own first DWORD gives the number of bytes written, so the caller must pass a block
  // that really holds that many.
  const DWORD size = ReadLe32(privateDevmode);
  if (size < kPrivateDevmodeHeadSize) return false;
  // Not between another process's read and save of the printer's settings.
  CSettingsLock lock(m_printer, SettingsScope::Printer);
  std::string busy;
  if (!lock.Acquire(busy)) return false;
  // The caller's handle may lack the right to change printer data, so a second one is opened with
  // full access. A user without that right gets false and the store stays as it was.
  const COwnedPrinter admin = ReopenPrinter(m_printer, PRINTER_ALL_ACCESS);
  return admin && WritePrinterDataRaw(admin.Get(), kStoredDefaultWriteName, privateDevmode, size);
}

bool CDevmodeHandler::WriteDefaultFile(const BYTE* privateDevmode) {
  if (privateDevmode == nullptr || m_printer == nullptr) return false;
  const WString path = FindDependentFile(m_printer, kDefaultFileExtension);
  if (path.empty()) return false;
  const DWORD size = ReadLe32(privateDevmode);
  if (size < kPrivateDevmodeHeadSize) return false;
  // The callback reports success only when the whole block was written, so a short write counts as
  // a failure.
  return WriteFileReplacing(path, W("DXM"),
                            [&](COtFile& file) { return file.Write(privateDevmode, size) == size; });
}

// The Size of an existing default wins over the size computed from the layout, so that the buffer
// asked for fits the block GetDefaultDevmode copies. The search can fill m_defaultCopy on the way.
DWORD CDevmodeHandler::GetPrivateDevmodeSize() {
  const BYTE* stored = m_hasDefault ? m_defaultCopy.data() : nullptr;
  if (stored == nullptr) stored = ReadStoredDefault();
  if (stored == nullptr) stored = ReadDefaultFile();
  if (stored != nullptr) return ReadLe32(stored);
  return GetLayoutPrivateDevmodeSize();
}

DWORD CDevmodeHandler::GetLayoutPrivateDevmodeSize() {
  if (!OpenPreservation()) return 0;
  // Rounded up to a multiple of four: 1001 becomes 1004, while 1000 stays. The 0 given when the
  // scope does not open is below the head size, which callers take as failure.
  return (kPrivateDevmodeHeadSize + m_preservation->GetDataSize() + 3) & ~DWORD{3};
}

bool CDevmodeHandler::InitHeader(BYTE* privateDevmode, DWORD capacity) {
  if (privateDevmode == nullptr || capacity < kPrivateDevmodeHeadSize) return false;
  const DWORD size = GetPrivateDevmodeSize();
  if (size < kPrivateDevmodeHeadSize) return false;
  // The head is read, changed and written back, so its other fields, such as the model ID, keep
  // their values. Size, signature and version are each written twice, with equal values.
  OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(privateDevmode);
  head.Size = head.SizeCopy = size;
  head.Signature = head.SignatureCopy = kPrivateDevmodeSignature;
  head.Version = head.VersionCopy = kPrivateDevmodeVersion;
  std::memcpy(privateDevmode, &head, sizeof head);
  return true;
}

bool CDevmodeHandler::IsLetterPaperLocale() {
  WCHAR text[8] = {};
  // The locale answers with a digit string in which "1" stands for US Letter and "9" for A4. A
  // failed query counts as not Letter.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, text, 8) <= 0) return false;
  return WString(text) == W("1");
}

bool CDevmodeHandler::WriteModelInfo(BYTE* privateDevmode, DWORD capacity, IDeviceModelMgr* manager) {
  if (privateDevmode == nullptr || capacity < kPrivateDevmodeHeadSize) return false;
  privateDevmode[kFreshDefaultOffset] = 1;
  privateDevmode[kLetterLocaleOffset] = IsLetterPaperLocale() ? 1 : 0;
  std::string text;
  DWORD modelId = 0;
  // With no manager, as when ConvertDevmode calls, or with an ID that is missing or not a number,
  // the model ID already in the block stays.
  if (manager != nullptr && SUCCEEDED(Otpf::GetGlobalAttributeString(*manager, "*ModelID:", text)) && !text.empty() &&
      ParseNumberUInt(text.c_str(), &modelId)) {
    WriteLe32(privateDevmode + kModelIdOffset, modelId);
  }
  return true;
}

bool CDevmodeHandler::IsLocaleChangedForAdmin(const BYTE* storedDefault) {
  if (storedDefault == nullptr) return false;
  if ((storedDefault[kLetterLocaleOffset] != 0) == IsLetterPaperLocale()) return false;
  // The new handle is closed at once; opening it only shows whether this user could rewrite the
  // default. Others keep the stored default although their locale differs.
  return static_cast<bool>(ReopenPrinter(m_printer, PRINTER_ALL_ACCESS));
}

HRESULT CDevmodeHandler::GetDefaultDevmode(POEMDMPARAM param, bool localeCheck) {
  if (param == nullptr) return E_FAIL;
  const BYTE* stored = m_hasDefault ? m_defaultCopy.data() : nullptr;
  if (stored == nullptr) stored = ReadStoredDefault();
  if (stored == nullptr) stored = ReadDefaultFile();
  if (stored == nullptr) return E_FAIL;
  // A default made under Letter has 1 in its locale byte. If the user's locale is now A4, a user
  // with full access gets a failure instead of that default, while any other user still receives
  // it.
  if (localeCheck && stored[kFreshDefaultOffset] != 0 && IsLocaleChangedForAdmin(stored)) return E_FAIL;
  const DWORD size = ReadLe32(stored);
  // Tested before the output pointer, so a buffer that is too small is reported as E_OUTOFMEMORY
  // even when the pointer is null.
  if (param->cbBufSize < size) return E_OUTOFMEMORY;
  if (param->pOEMDMOut == nullptr) return E_FAIL;
  std::memcpy(param->pOEMDMOut, stored, size);
  return S_OK;
}

bool CDevmodeHandler::FillDefaults(DEVMODEW* devmode, DWORD size, IDeviceModelMgr* manager) {
  if (devmode == nullptr || manager == nullptr || !OpenPreservation()) return false;
  std::list<std::string> features;
  if (FAILED(Otpf::GetFeatureNameList(*manager, features))) return false;
  for (const std::string& feature : features) {
    // Gives a reader for one named attribute of the current feature, in the form ReadAttributeText
    // calls.
    const auto attribute = [&](const char* name) {
      return [&manager, &feature, name](DWORD* type, const BYTE** data, DWORD* size) {
        return manager->GetFeatureAttribute(feature.c_str(), name, type, data, size);
      };
    };
    std::string text;
    // Byte arrays keep the defaults their slots were laid out with.
    if (ReadAttributeText(attribute("*DataType:"), text)) {
      std::vector<std::string> items;
      m_description->SplitList(text.c_str(), items);
      // Skipped only when the type list starts with BYTE and has a further item; a lone BYTE still
      // gets its default option.
      if (items.size() > 1 && items.front() == "BYTE") continue;
    }
    if (!ReadAttributeText(attribute("DefaultOption"), text)) continue;
    const PRINT_FEATURE_OPTION pair{feature.c_str(), text.c_str()};
    DWORD written = 0;
    DWORD result = 0;
    // The outcome is not looked at: a feature whose default is refused keeps its present value,
    // and the remaining features are still filled.
    manager->SetOptionsInDevmode(devmode, size, FALSE, &pair, 1, &written, &result);
  }
  return true;
}

// Copies the devmode up to where the plug-in's private part starts, leaving the public fields and
// the core's driver part. With dmSize 220, dmDriverExtra 1000 and a private part at byte 820, the
// copy has 820 bytes and a dmDriverExtra of 600. If the private part lies outside the driver part
// the result is false and the vector is unchanged.
bool CoreOnlyDevmode(const OEMDMPARAM* param, std::vector<BYTE>& devmode) {
  const DEVMODEW* full = param->pPublicDMOut;
  if (full == nullptr || param->pOEMDMOut == nullptr) return false;
  const auto* start = reinterpret_cast<const BYTE*>(full);
  const auto* privatePart = static_cast<const BYTE*>(param->pOEMDMOut);
  const BYTE* driverPart = start + full->dmSize;
  if (privatePart < driverPart || privatePart > driverPart + full->dmDriverExtra) return false;
  devmode.assign(start, privatePart);
  const auto extra = static_cast<WORD>(privatePart - driverPart);
  std::memcpy(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof extra);
  return true;
}

HRESULT CDevmodeHandler::CreateDefaultDevmode(POEMDMPARAM param, IDeviceModelMgr* manager) {
  if (param == nullptr) return E_FAIL;
  const DWORD size = GetPrivateDevmodeSize();
  if (size < kPrivateDevmodeHeadSize) return E_FAIL;
  if (param->cbBufSize < size) return E_OUTOFMEMORY;
  auto* output = static_cast<BYTE*>(param->pOEMDMOut);
  if (output == nullptr) return E_FAIL;
  // Must come before the header, the mark and the model info, which would otherwise be wiped.
  // Slots that get no default stay zero.
  std::memset(output, 0, size);
  InitHeader(output, param->cbBufSize);
  // Empty slots are scrambled ones too.
  output[kSecretsScrambledOffset] = kSecretsScrambled;
  WriteModelInfo(output, param->cbBufSize, manager);
  const DEVMODEW* input = param->pPublicDMIn;
  if (input == nullptr || input->dmSize < kFieldsEnd) return E_FAIL;
  // The public devmode with the new private devmode after its driver part,
  // as the models find it.
  const size_t publicExtent = static_cast<size_t>(input->dmSize) + input->dmDriverExtra;
  // dmDriverExtra is a WORD and must count both parts: 65000 bytes of core data and a block of 600
  // make 65600, which is over 65535 and refused.
  if (input->dmDriverExtra + static_cast<size_t>(size) > 0xFFFF) return E_FAIL;
  std::vector<BYTE> devmode(publicExtent + size);
  std::memcpy(devmode.data(), input, publicExtent);
  std::memcpy(devmode.data() + publicExtent, output, size);
  const auto extra = static_cast<WORD>(input->dmDriverExtra + size);
  std::memcpy(devmode.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof extra);
  if (!FillDefaults(reinterpret_cast<DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()), manager))
    return E_FAIL;
  // Only the private block comes back; changes the option setting made to the public fields of the
  // working copy are dropped.
  std::memcpy(output, devmode.data() + publicExtent, size);
  // A default larger than the copy is answered from the stores each time.
  AcceptDefault(output, size);
  // A user without rights on the printer may be unable to write either store. The block in the
  // output is complete all the same, so the call succeeds regardless.
  WriteStoredDefault(output);
  WriteDefaultFile(output);
  return S_OK;
}

// Gives the number of input bytes that may be read, or 0 for a block that cannot be used. A block
// that lies outside the public devmode has no bound but its own Size.
DWORD CDevmodeHandler::InputBlockSize(const POEMDMPARAM param) const {
  const auto* block = static_cast<const BYTE*>(param->pOEMDMIn);
  if (block == nullptr) return 0;
  size_t limit = SIZE_MAX;
  if (const DEVMODEW* devmode = param->pPublicDMIn) {
    // Inside the devmode it came in, the block ends with the driver part.
    const auto* start = reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize;
    const BYTE* end = start + devmode->dmDriverExtra;
    if (block >= start && block < end) limit = static_cast<size_t>(end - block);
  }
  // Comes before the Size is read, since a block at the very end of the driver part may not even
  // hold that DWORD.
  if (limit < kMinInputBlock) return 0;
  const DWORD claimed = ReadLe32(block);
  // The smaller of claim and room counts: a block that claims 2000 bytes with 1500 left in the
  // driver part is read as 1500.
  const size_t size = std::min<size_t>(claimed, limit);
  return size < kMinInputBlock ? 0 : static_cast<DWORD>(size);
}

// Carries the input's data from the model ID offset onward into the output, whose first 24 bytes
// stay its own. Each check comes before the move, so a refused block leaves the output unchanged.
bool CDevmodeHandler::ConvertFromOldVersion(const BYTE* input, DWORD inputSize, BYTE* output,
                                            DWORD outputCapacity) {
  if (input == nullptr || output == nullptr || inputSize < kMinInputBlock ||
      outputCapacity < kPrivateDevmodeHeadSize) {
    return false;
  }
  const DWORD version = BlockVersion(input);
  if (version < kPrivateDevmodeVersion60) return false;
  // Blocks before version 65 have no model ID, so their data moves up by four bytes: what stood at
  // 24 goes to 28. Later blocks keep their offsets but must name the same model.
  DWORD at = kFreshDefaultOffset;
  if (version >= kPrivateDevmodeVersion65) {
    if (ReadLe32(input + kModelIdOffset) != ReadLe32(output + kModelIdOffset)) return false;
    at = kModelIdOffset;
  }
  const DWORD sizeCopy = ReadLe32(input + kSizeCopyOffset);
  if (sizeCopy < kModelIdOffset || sizeCopy > inputSize) return false;
  const DWORD count = sizeCopy - kModelIdOffset;
  const DWORD outputSize = std::min(ReadLe32(output), outputCapacity);
  // A version 60 block with a size copy of 1000 brings 976 bytes, which end at 28 + 976 = 1004 in
  // the output. If the output's Size or capacity is less, nothing is copied.
  if (static_cast<size_t>(at) + count > outputSize) return false;
  // memmove, because nothing here rules out that input and output share memory.
  std::memmove(output + at, input + kModelIdOffset, count);
  return true;
}

HRESULT CDevmodeHandler::ConvertDevmode(POEMDMPARAM param) {
  if (param == nullptr) return E_FAIL;
  auto* output = static_cast<BYTE*>(param->pOEMDMOut);
  if (output == nullptr || param->cbBufSize < kPrivateDevmodeHeadSize) return E_FAIL;
  const auto* input = static_cast<const BYTE*>(param->pOEMDMIn);
  const DWORD inputSize = InputBlockSize(param);
  // The output must already hold a block when this is called, since its second DWORD tells whether
  // the input belongs to the same driver.
  if (inputSize == 0 || ReadLe32(input + 4) != ReadLe32(output + 4)) {
    // Another driver's block: the core's data area stays.
    InitHeader(output, param->cbBufSize);
    WriteModelInfo(output, param->cbBufSize, nullptr);
  } else if (BlockVersion(input) < kFlagsOnlyVersion) {
    // The input may be as short as the older head, so its length is tested before the flag bytes
    // are read.
    if (inputSize > kLetterLocaleOffset) {
      output[kFreshDefaultOffset] = input[kFreshDefaultOffset];
      output[kLetterLocaleOffset] = input[kLetterLocaleOffset];
    }
  } else {
    // A refusal is not an error: the output then keeps the values it came with and the conversion
    // goes on.
    ConvertFromOldVersion(input, inputSize, output, param->cbBufSize);
  }
  // The mark travels with the data copied above: an older build's plain
  // secrets are scrambled here, once.
  if (OpenPreservation()) m_preservation->SecureSecrets(output, std::min(ReadLe32(output), param->cbBufSize));
  DEVMODEW* publicOut = param->pPublicDMOut;
  if (publicOut != nullptr && publicOut->dmSize >= kResolutionEnd && publicOut->dmPrintQuality < 0 &&
      publicOut->dmYResolution > 0) {
    // A negative print quality is a symbolic grade such as DMRES_HIGH, not a number of dots.
    // Quality -4 with a vertical resolution of 600 becomes 600 by 600.
    publicOut->dmPrintQuality = publicOut->dmYResolution;
  }
  return S_OK;
}

// Takes a paper number as a position in the form list, counted from 1. The two results are written
// only on success and are ordered by length, so the form's own orientation is lost.
bool CDevmodeHandler::GetFormSizeTenthMm(DWORD paperIndex, DWORD* shorter, DWORD* longer) {
  if (m_printer == nullptr || paperIndex == 0) return false;
  CFormDBAccess database(m_printer);
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!database.EnumFormInfos(buffer, &count) || paperIndex > count) return false;
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data()) + (paperIndex - 1);
  // Forms are measured in thousandths of a millimetre and devmodes in tenths: A4's 210000 becomes
  // 2100.
  const auto width = static_cast<DWORD>(form->Size.cx) / 100;
  const auto length = static_cast<DWORD>(form->Size.cy) / 100;
  *shorter = std::min(width, length);
  *longer = std::max(width, length);
  return true;
}

// Settles paper size, width and length in the output. With ChangePaperInfoHandling on, the input's
// paper is taken over; otherwise an output that has both sides but no paper size gets a number
// from them.
void CDevmodeHandler::CheckSettings(POEMDMPARAM param) {
  if (param == nullptr || m_printer == nullptr || param->pOEMDMIn == nullptr) return;
  DEVMODEW* input = param->pPublicDMIn;
  DEVMODEW* output = param->pPublicDMOut;
  // Both public parts are read up to the paper width.
  if (input == nullptr || output == nullptr || input->dmSize < kPaperFieldsEnd || output->dmSize < kPaperFieldsEnd)
    return;
  CDeviceDescription_PlugIn* description = BindDescription();
  if (description == nullptr) return;
  if (m_liteAccess == nullptr) {
    m_liteAccess = CreateLiteAccess(description, input, static_cast<BYTE*>(param->pOEMDMIn));
    if (m_liteAccess == nullptr) return;
    m_liteAccess->SetDevmodes(input, static_cast<BYTE*>(param->pOEMDMIn));
    m_liteAccess->LoadFeatureLayouts(false);
  } else {
    // The access outlives the call but the devmodes belong to the caller, so it must be pointed at
    // the new ones each time. The feature layouts stay loaded from the first call.
    m_liteAccess->SetDevmodes(input, static_cast<BYTE*>(param->pOEMDMIn));
    m_liteAccess->SetCoreHelper(nullptr);
  }

  constexpr DWORD kPaperSides = DM_PAPERLENGTH | DM_PAPERWIDTH;
  std::string handling;
  DWORD shorter = 0;
  DWORD longer = 0;
  // A paper size of 0 counts as none even when its bit is set.
  const bool inputHasSize = (input->dmFields & DM_PAPERSIZE) != 0 && input->dmPaperSize != 0;
  if (SUCCEEDED(m_liteAccess->GetOptionText("ChangePaperInfoHandling", handling)) && handling == "On" &&
      inputHasSize) {
    output->dmPaperSize = input->dmPaperSize;
    output->dmFields |= DM_PAPERSIZE;
    // A custom paper has its sides in the input itself, and they are taken only if neither is
    // zero. Other papers get theirs from the form list; if the form is not found, just the paper
    // number is passed on.
    if (input->dmPaperSize == DMPAPER_USER) {
      if (input->dmPaperWidth != 0 && input->dmPaperLength != 0) {
        output->dmPaperWidth = input->dmPaperWidth;
        output->dmPaperLength = input->dmPaperLength;
        output->dmFields |= kPaperSides;
      }
    } else if (GetFormSizeTenthMm(static_cast<WORD>(input->dmPaperSize), &shorter, &longer)) {
      // The shorter side becomes the width, so the paper is described upright: A4 gives 2100 by
      // 2970.
      output->dmPaperWidth = static_cast<SHORT>(shorter);
      output->dmPaperLength = static_cast<SHORT>(longer);
      output->dmFields |= kPaperSides;
    }
  } else if ((output->dmFields & kPaperSides) == kPaperSides && (output->dmFields & DM_PAPERSIZE) == 0) {
    // The output's sides name the input's form when they are within a
    // millimetre of it, either way round.
    const auto near = [](LONG a, LONG b) { return std::abs(a - b) <= 10; };
    const LONG width = output->dmPaperWidth;
    const LONG length = output->dmPaperLength;
    bool matched = false;
    if (inputHasSize && GetFormSizeTenthMm(static_cast<WORD>(input->dmPaperSize), &shorter, &longer)) {
      const auto s = static_cast<LONG>(shorter);
      const auto l = static_cast<LONG>(longer);
      // For A4, 2100 by 2970, an output of 2970 by 2105 matches the second way round; 2970 by 2115
      // does not, as 15 is over the limit of 10.
      matched = (near(width, s) && near(length, l)) || (near(width, l) && near(length, s));
    }
    if (matched) {
      output->dmPaperSize = input->dmPaperSize;
      output->dmFields |= DM_PAPERSIZE;
      output->dmPaperWidth = static_cast<SHORT>(shorter);
      output->dmPaperLength = static_cast<SHORT>(longer);
      // The number of a listed paper is enough, so the side bits are cleared. A custom paper is
      // defined by its sides and keeps them.
      if (input->dmPaperSize != DMPAPER_USER) output->dmFields &= ~kPaperSides;
    } else {
      output->dmFields |= DM_PAPERSIZE;
      output->dmPaperSize = DMPAPER_USER;
    }
  }
  if (m_plugInKind == kPlugInKindRender && output->dmPaperSize == DMPAPER_USER &&
      output->dmPaperLength < output->dmPaperWidth) {
    // While rendering, a custom paper that is wider than long is stood upright and its orientation
    // turned to match: width 2000, length 1000 and portrait become width 1000, length 2000 and
    // landscape.
    std::swap(output->dmPaperLength, output->dmPaperWidth);
    output->dmOrientation = output->dmOrientation == 1 ? 2 : 1;
  }
}

// The conversion must come first, since it needs the input's data and the later steps work on its
// result. The header is then renewed so that it shows the current version and size.
HRESULT CDevmodeHandler::ValidateDevmode(POEMDMPARAM param) {
  if (param == nullptr || FAILED(ConvertDevmode(param))) return E_FAIL;
  if (!InitHeader(static_cast<BYTE*>(param->pOEMDMOut), param->cbBufSize)) return E_FAIL;
  // For the PostScript core the work ends here: its paper fields and the DM_NUP bit are left as
  // they are.
  if (GetCoreKind() == kCoreKindPostScript) return S_OK;
  CheckSettings(param);
  DEVMODEW* output = param->pPublicDMOut;
  if (output != nullptr && output->dmSize >= kFieldsEnd) output->dmFields &= ~DM_NUP;
  return S_OK;
}

// Makes sure the printer's data holds a usable default, copying the one from the driver file when
// it does not. False means that neither source gave one, or that the copy could not be written.
bool CDevmodeHandler::RefreshStoredDefault() {
  if (ReadStoredDefault() != nullptr) return true;
  const BYTE* fileDefault = ReadDefaultFile();
  return fileDefault != nullptr && WriteStoredDefault(fileDefault);
}

// Devmode emulation ------------------------------------------------------------------------

namespace {

// The option now selected decides. The feature's default is asked only when no selection can be
// read, and anything but exactly "On" counts as off.
bool IsDevmodeEmulationOn(CDevmodeSyncModel& model) {
  const char* option = nullptr;
  if (SUCCEEDED(model.GetOption("DevmodeEmulation", &option)) && option != nullptr)
    return std::strcmp(option, "On") == 0;
  std::string text;
  return ReadAttributeText(
             [&model](DWORD* type, const BYTE** data, DWORD* size) {
               return model.GetFeatureAttribute("DevmodeEmulation", "DefaultOption", type, data, size);
             },
             text) &&
         text == "On";
}

}  // namespace

// Under merge 0 the resolution comes from the user's own printer defaults (level 9); any other
// merge value leaves it alone. The output must reach dmYResolution, which holds in
// SyncPublicFields because MapDmeDevmodeValues has already refused a shorter devmode.
HRESULT CDevmodeHandler::SyncDmeResolution(DEVMODEW* output) {
  SHORT merge = 0;
  if (!GetDmeMergeValue(GetEmulationConfig(), kDmeResolution, &merge)) return E_FAIL;
  if (merge != 0) return S_OK;
  CPrinterInfo info(m_printer, 9);
  if (m_printer == nullptr || !info.Load()) return E_FAIL;
  const DEVMODEW* user = info.As<PRINTER_INFO_9W>()->pDevMode;
  // A user without own defaults is a normal case, so the output's resolution stays and the sync
  // goes on.
  if (user == nullptr || user->dmSize < kResolutionEnd) return S_OK;
  output->dmPrintQuality = user->dmPrintQuality;
  output->dmYResolution = user->dmYResolution;
  return S_OK;
}

HRESULT CDevmodeHandler::SyncDmeColor(CDevmodeSyncModel& model, const DEVMODEW* input) {
  const DevmodeEmulationConfig* emulation = GetEmulationConfig();
  if (emulation == nullptr) return E_FAIL;
  const SHORT mode = emulation->fields[kDmeColor].mode;
  if (mode == 0 || input == nullptr || input->dmSize < kColorEnd) return S_OK;
  // Mode 2 turns a colour request into "Auto", other nonzero modes into "Color"; a request that is
  // not colour gives "Gray" in either case.
  const char* option = input->dmColor == DMCOLOR_COLOR ? (mode == 2 ? "Auto" : "Color") : "Gray";
  const PRINT_FEATURE_OPTION pair{"OutputColor", option};
  DWORD result = 0;
  return SUCCEEDED(model.SetOption(&pair, &result)) ? S_OK : E_FAIL;
}

// Selects the BypassPaperType option that stands for the output's media type. A missing feature or
// no fitting option counts as success and leaves the selection as it is.
HRESULT CDevmodeHandler::MapBypassPaperType(CDevmodeSyncModel& model, const DEVMODEW* output) {
  if ((output->dmFields & DM_MEDIATYPE) == 0) return S_OK;
  SHORT merge = 0;
  if (!GetDmeMergeValue(GetEmulationConfig(), kDmeMedia, &merge)) return E_FAIL;
  if (merge == 0) return S_OK;
  DxdValueArray options = nullptr;
  DWORD count = 0;
  if (FAILED(model.EnumOptions("BypassPaperType", &options, &count)) || options == nullptr) return S_OK;
  for (DWORD i = 0; i < count; ++i) {
    const char* option = options[i];
    std::string text;
    if (option == nullptr || !ReadAttributeText(
                                 [&model, option](DWORD* type, const BYTE** data, DWORD* size) {
                                   return model.GetOptionAttribute("BypassPaperType", option, "*DdmMap:", type, data,
                                                                   size);
                                 },
                                 text)) {
      continue;
    }
    // An option whose map number is 3 fits media type 3 + 513 = 516. The first option that fits is
    // set and ends the search.
    if (ParseNumberString(text) + 513 != output->dmMediaType) continue;
    const PRINT_FEATURE_OPTION pair{"BypassPaperType", option};
    DWORD result = 0;
    return SUCCEEDED(model.SetOption(&pair, &result)) ? S_OK : E_FAIL;
  }
  return S_OK;
}

// Does nothing, successfully, unless the configuration has the emulation section and the
// DevmodeEmulation feature is on.
HRESULT CDevmodeHandler::SyncPublicFields(POEMDMPARAM param) {
  if (param == nullptr) return E_FAIL;
  const DevmodeEmulationConfig* emulation = GetEmulationConfig();
  if (emulation == nullptr || emulation->present != 1) return S_OK;
  std::unique_ptr<CDevmodeSyncModel> model =
      CreateSyncModel(BindDescription(), static_cast<BYTE*>(param->pOEMDMOut), m_printer);
  if (model == nullptr) return E_FAIL;
  if (!IsDevmodeEmulationOn(*model)) return S_OK;
  DEVMODEW* output = param->pPublicDMOut;
  // The order matters: the values are mapped first, so ApplyDevmodeEmulation sees the mapped
  // collate value, and MapBypassPaperType later finds the device's media type together with the
  // new field bits.
  if (!MapDmeDevmodeValues(emulation, output)) return E_FAIL;
  DWORD fields = 0;
  if (!ApplyDevmodeEmulation(emulation, output->dmFields, output->dmCollate, &fields)) return E_FAIL;
  output->dmFields = fields;
  // The first step that fails ends the sequence and gives the result; changes already made to the
  // output are not undone.
  HRESULT result = SyncDmeResolution(output);
  if (SUCCEEDED(result)) result = SyncDmeColor(*model, param->pPublicDMIn);
  if (SUCCEEDED(result)) result = MapBypassPaperType(*model, output);
  return result;
}

}  // namespace Otpf
