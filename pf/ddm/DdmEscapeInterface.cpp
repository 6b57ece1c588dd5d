/*
 * Answers the driver's private escape: a create request makes an object, and later requests reach
 * it through Dispatch, which looks up category and function in a table and runs the matching
 * handler. Open copies the printer's devmode and sets a model manager over that copy; the reads,
 * writes and size queries then work on the copy, the stores and the margins. Nothing goes back to
 * the printer's devmode before Save. The object keeps the settings lock from a successful open to
 * its end, and the result of each handled request is written into the caller's block.
 */
#include "pf/ddm/DdmEscapeInterface.h"

#include <prcomoem.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "pf/common/CoreKind.h"
#include "pf/common/LittleEndian.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/SettingsLock.h"
#include "pf/ddm/DdmEscapeItems.h"
#include "pf/ddm/DdmEscapeStore.h"
#include "pf/ddm/DeviceModelMgrDdm.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// The head is little-endian: the result at 0, category at 4, function at 6, parameter at 8 and
// data size at 12. The request's data follows from byte 16.
constexpr DWORD kRequestHead = 16;
constexpr WORD kCategoryObject = 0;
constexpr WORD kFunctionCreate = 1000;
constexpr DWORD kMarginBytes = 8;
// The query's community text begins here in its data.
constexpr DWORD kCommunityAt = 512;

constexpr char kDocPropFileName[] = "DocPropFileName";

// A text of the request's data: it must end inside the data.
bool ReadText(const BYTE* data, DWORD size, DWORD at, std::string& text) {
  // Also keeps size - at below from wrapping when the start lies past the end.
  if (data == nullptr || at >= size) return false;
  const void* end = std::memchr(data + at, 0, size - at);
  if (end == nullptr) return false;
  text.assign(reinterpret_cast<const char*>(data + at), static_cast<const BYTE*>(end) - (data + at));
  return true;
}

// The object's stores: the escape store of the framework.
class CEscapeStores : public IDdmEscapeStores {
 public:
  // Forwards to the framework's store, so that SetStores can put another implementation in its
  // place.
  void Attach(IDeviceModelMgr* manager, HANDLE printer, DWORD scope) override {
    m_store.Attach(manager, printer, scope);
  }
  bool LoadFontSubstitutionList() override { return m_store.LoadFontSubstitutionList(); }
  bool LoadWatermarkLists() override { return m_store.LoadWatermarkLists(); }
  bool LoadSecurityMarkingCopy() override { return m_store.LoadSecurityMarkingCopy(); }
  bool SaveFontSubstitutionList(HANDLE printer) override { return m_store.SaveFontSubstitutionList(printer); }
  bool SaveUserWatermarks() override { return m_store.SaveUserWatermarks(); }
  bool SaveSecurityMarkingCopy() override { return m_store.SaveSecurityMarkingCopy(); }
  void RefreshDeviceCapsFor(HANDLE printer, bool psCore, DWORD requestFlags) override {
    m_store.RefreshDeviceCapsFor(printer, psCore, requestFlags);
  }
  std::map<std::string, std::string>& FontSubstitutions() override { return m_store.FontSubstitutions(); }
  // Hands out the names alone and appends them; the records behind them stay in the store.
  void GetWatermarkNames(std::vector<std::string>& defaults, std::vector<std::string>& users) override {
    for (const auto& [name, record] : m_store.DefaultWatermarks()) defaults.push_back(name);
    for (const auto& [name, record] : m_store.UserWatermarks()) users.push_back(name);
  }
  LONG SelectWatermark(const std::string& name) override { return m_store.SelectWatermark(name); }
  LONG AddUserWatermark(const std::string& name) override { return m_store.AddUserWatermark(name); }
  LONG DeleteUserWatermark(const std::string& name) override { return m_store.DeleteUserWatermark(name); }
  std::vector<BYTE>& SecurityMarkingCopy() override { return m_store.SecurityMarkingCopy(); }
  std::string GetTemporaryFilePath() override { return m_store.GetTemporaryFilePath(); }
  LONG QueryDeviceConfigurationRequest(const BYTE* data, DWORD size, bool psCore) override {
    return m_store.QueryDeviceConfigurationRequest(data, size, psCore);
  }

 private:
  CDdmEscapeStore m_store;
};

}  // namespace

// One request block, with the lengths checked against the escape's input.
struct DdmEscapeRequest {
  // Points into the caller's memory, which the request does not own.
  BYTE* block = nullptr;
  // The number lists use all 32 bits; the other handlers that take flags look at the low byte
  // through Flags().
  DWORD param = 0;
  DWORD size = 0;
  BYTE* data = nullptr;  // null when the request carries no data
  bool psCore = false;

  BYTE Flags() const { return static_cast<BYTE>(param); }
  // Changes the size field of the caller's block, not the member size, which keeps the length that
  // came in.
  void SetSize(DWORD value) const { WriteLe32(block + 12, value); }
};

// State of one escape object. The manager and privateDevmode both point into the devmode buffer,
// so that buffer must keep its address and size once the object is open. The lock is the first
// member and is therefore destroyed last, after the destructor body has ended the stores and the
// manager.
struct CDdmEscapeInterface::Impl {
  using Handler = LONG (Impl::*)(DdmEscapeRequest&);
  struct Route {
    WORD category;
    WORD function;
    // When set, Dispatch answers failure until an open has succeeded, so these handlers may use
    // the manager and the secrets without a null check.
    bool needsOpen;
    Handler handler;
  };
  static const Route kRoutes[];

  // The lock of the printer's settings in the object's scope, held from the
  // open's read to the object's end, across its saves: another process's
  // change of the same settings waits, and is not written over by the copy.
  // Released last, after everything the object wrote.
  std::unique_ptr<CSettingsLock> lock;
  // The caller's handle; it is not closed here.
  HANDLE printer = nullptr;
  IUnknown* helper = nullptr;  // held reference
  // At most one of uni and ps is set, because BindHelper releases both before it keeps a new one.
  // Each holds the reference that QueryInterface returned.
  IPrintCoreHelperUni* uni = nullptr;
  IPrintCoreHelperPS* ps = nullptr;
  // 0 for the user's settings, read at printer info level 2 and written at level 9; 1 for the
  // printer's defaults, read and written at level 8. Create lets no other value through.
  DWORD scope = 0;
  // Empty until an open has gathered all it needs; once filled, a further open is refused.
  std::vector<BYTE> devmode;
  // Lies inside devmode, so its distance from devmode.data() also finds the same part in any byte
  // copy of the buffer.
  BYTE* privateDevmode = nullptr;
  std::unique_ptr<CDeviceModelMgrDdm> manager;
  // The devmode's layout, for its secrets: the copy keeps them scrambled,
  // and a caller never gets them back (GetDevmode zeroes their slots) nor
  // loses them by writing back what it got (a zero slot keeps the secret).
  std::unique_ptr<CPreservation_Devmode> secrets;
  bool opened = false;
  std::unique_ptr<IDdmEscapeStores> stores;
  CDdmMarginEntries margins;

  ~Impl() {
    // The stores' operations run over the manager: they end first.
    stores.reset();
    manager.reset();
    // The manager was handed one of these interfaces, so they are released after it is gone.
    ReleaseHelpers();
    if (helper != nullptr) helper->Release();
  }

  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
  DWORD DevmodeSize() const { return static_cast<DWORD>(devmode.size()); }
  DdmItemTarget Target() { return {manager.get(), Devmode(), DevmodeSize()}; }
  static DWORD CoreKindOf(bool psCore) { return psCore ? kCoreKindPostScript : kCoreKindUnidrv; }

  void ReleaseHelpers() {
    if (uni != nullptr) uni->Release();
    if (ps != nullptr) ps->Release();
    uni = nullptr;
    ps = nullptr;
  }
  // The held helper as the core's interface; hands it to the manager. The
  // interfaces held before stay when the helper does not give one.
  bool BindHelper(bool psCore) {
    if (helper == nullptr) return false;
    void* out = nullptr;
    if (FAILED(helper->QueryInterface(psCore ? IID_IPrintCoreHelperPS : IID_IPrintCoreHelperUni, &out)) ||
        out == nullptr) {
      return false;
    }
    // The old references go only now, with the new interface in hand, so that a failed query
    // leaves a working one.
    ReleaseHelpers();
    if (psCore)
      ps = static_cast<IPrintCoreHelperPS*>(out);
    else
      uni = static_cast<IPrintCoreHelperUni*>(out);
    // Null during the first open, where OpenCopy hands over the helper itself after creating the
    // manager.
    if (manager != nullptr) {
      if (psCore)
        manager->SetPsCoreHelper(ps);
      else
        manager->SetUniCoreHelper(uni);
    }
    return true;
  }
  IPrintCoreHelper* CoreHelper() const {
    return ps != nullptr ? static_cast<IPrintCoreHelper*>(ps) : static_cast<IPrintCoreHelper*>(uni);
  }
  // Called for each routed request. Before the open there is no manager, so this just swaps the
  // held reference and leaves the binding to OpenCopy; afterwards the manager is bound to the new
  // helper and opened again.
  void ChangeHelper(IUnknown* newHelper, bool psCore) {
    if (newHelper == nullptr || newHelper == helper) return;
    // Taken before the old reference is released, so the new helper stays alive even if the old
    // one was what kept it.
    newHelper->AddRef();
    if (helper != nullptr) helper->Release();
    helper = newHelper;
    if (manager != nullptr && BindHelper(psCore)) manager->Open(0);
  }

  // Returns a copy of the text, because ReadDevmode sets the same option to another path and later
  // needs the earlier name to put it back. An empty name with ok set is a valid answer.
  std::string ReadDocPropFileName(bool* ok) {
    const char* option = nullptr;
    *ok = SUCCEEDED(manager->GetOptionFromDevmode(Devmode(), DevmodeSize(), kDocPropFileName, &option)) &&
          option != nullptr;
    return *ok ? std::string(option) : std::string();
  }

  // Object requests.
  LONG Open(DdmEscapeRequest& request) {
    // A second open would replace the buffer that the manager and the private pointer refer to.
    if (!devmode.empty()) return kDdmEscFailure;
    if (lock == nullptr) {
      // Taken before the devmode is read, so that no other holder of the lock can change the
      // settings between this read and the later save.
      lock = std::make_unique<CSettingsLock>(printer, scope == 0 ? SettingsScope::User : SettingsScope::Printer);
      std::string busy;
      if (!lock->Acquire(busy)) {
        lock.reset();
        return kDdmEscFailure;
      }
    }
    const LONG result = OpenCopy(request);
    // An object that did not open changes nothing: it holds nothing.
    if (!opened) lock.reset();
    return result;
  }

  // Works on local copies and fills the members only when the private part, the helper and the
  // layout of the secrets are all there. A failure before that point leaves devmode empty, so a
  // later request may try the open again.
  LONG OpenCopy(DdmEscapeRequest& request) {
    CPrinterInfo info(printer, scope == 0 ? 2 : 8);
    if (!info.Load()) return kDdmEscFailure;
    const DEVMODEW* source = scope == 0 ? info.As<PRINTER_INFO_2W>()->pDevMode : info.As<PRINTER_INFO_8W>()->pDevMode;
    if (source == nullptr) return kDdmEscFailure;
    // The public part and the driver's extra bytes behind it: 220 and 3000 would give 3220. This
    // stays the size for the object's life, and WriteDevmode accepts no other.
    const DWORD size = DWORD{source->dmSize} + source->dmDriverExtra;
    if (size == 0) return kDdmEscFailure;
    CDeviceDescription_PlugIn* description = nullptr;
    try {
      description = CDXDSingleton::GetInstance()->GetDescription(printer);
    } catch (const std::exception&) {
      // An exception counts as no description and ends in the same failure as a null pointer.
      description = nullptr;
    }
    if (description == nullptr) return kDdmEscFailure;
    std::vector<BYTE> copy(size);
    std::memcpy(copy.data(), source, size);
    BYTE* privatePart =
        FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(copy.data()), copy.size(), CoreKindOf(request.psCore));
    if (privatePart == nullptr || !BindHelper(request.psCore)) return kDdmEscFailure;
    auto layout = std::make_unique<CPreservation_Devmode>(CoreKindOf(request.psCore));
    if (!layout->Open(description, printer, "OEMDM_MUST", nullptr, nullptr, false)) return kDdmEscFailure;
    layout->SecureSecrets(privatePart, ReadPrivateDevmodeHead(privatePart).Size);
    secrets = std::move(layout);
    // Moving the vector keeps its buffer, so privatePart, which points into it, stays valid for
    // the next line.
    devmode = std::move(copy);
    privateDevmode = privatePart;
    {
      CDevmodeHandler handler(printer, kPlugInKindUi, CoreKindOf(request.psCore));
      // Done before the manager opens over the devmode, so that the manager starts from the
      // settings this leaves.
      handler.ApplyFirstUseSettings(Devmode(), privateDevmode, CoreHelper());
    }
    manager = std::make_unique<CDeviceModelMgrDdm>();
    manager->SetDescriptionAccess(description);
    // BindHelper ran while there was no manager, so the interface is passed on here.
    if (request.psCore)
      manager->SetPsCoreHelper(ps);
    else
      manager->SetUniCoreHelper(uni);
    manager->SetPublicDevmode(Devmode());
    manager->SetPrivateDevmode(privateDevmode);
    manager->SetPrinter(printer);
    LONG result = kDdmEscFailure;
    if (SUCCEEDED(manager->Open(0))) {
      // The scope decides which preserved values are laid over the copy: the user's preferences or
      // the printer's defaults.
      manager->LoadPreservedValues(printer, scope == 0 ? kLoadPrintingPreferences : kLoadPrintingDefaults, false, 0);
      opened = true;
      result = kDdmEscDone;
    }
    if (stores != nullptr) {
      stores->Attach(manager.get(), printer, scope);
      // The results of these loads are not looked at: a list that does not load does not turn a
      // successful open into a failure.
      stores->LoadFontSubstitutionList();
      stores->LoadWatermarkLists();
    }
    margins.Load(manager.get());
    if (stores != nullptr) stores->LoadSecurityMarkingCopy();
    return result;
  }

  // Flag 1 saves through a second handle opened by name with full access. Without it the object's
  // own handle serves, and then a save of the printer's defaults, scope 1, is refused.
  LONG Save(DdmEscapeRequest& request) {
    // Closes the second handle on return, so target must not be kept beyond this call.
    COwnedPrinter owned;
    HANDLE target = printer;
    // A save through an administrator's handle writes the printer's data as
    // well: not in the middle of another change of the printer's settings.
    CSettingsLock printerLock(printer, SettingsScope::Printer);
    if (request.Flags() & 1) {
      std::string busy;
      // With scope 1 the object already holds the printer's lock since its open; only a user's
      // object has to take it in addition.
      if (scope == 0 && !printerLock.Acquire(busy)) return kDdmEscFailure;
      CPrinterInfo info(printer, 4);
      if (info.Load() && info.As<PRINTER_INFO_4W>()->pPrinterName != nullptr) {
        owned = OpenPrinterByName(info.As<PRINTER_INFO_4W>()->pPrinterName, PRINTER_ALL_ACCESS);
        if (!owned) return kDdmEscFailure;
        target = owned.Get();
      }
    } else if (scope == 1) {
      return kDdmEscFailure;
    }
    // The stores first: the last save holds the secrets aside and takes
    // them out of the devmode, which the spooler hands to any application.
    manager->SavePreservedValues(target, kLoadPrinterProperties);
    manager->SavePreservedValues(target, kLoadPrintTime);
    // Only this third save decides the result, and the devmode is written only if it succeeds. The
    // two saves above it are not checked.
    if (FAILED(manager->SavePreservedValues(target, scope == 0 ? kLoadPrintingPreferences : kLoadPrintingDefaults)) ||
        !SaveDevmodeToPrinter(target))
      return kDdmEscFailure;
    // Reached only after the devmode is stored; failures from here on do not change the answer.
    if (stores != nullptr) {
      stores->SaveFontSubstitutionList(target);
      stores->SaveUserWatermarks();
      stores->SaveSecurityMarkingCopy();
      stores->RefreshDeviceCapsFor(target, request.psCore, request.Flags());
    }
    return kDdmEscDone;
  }

  bool SaveDevmodeToPrinter(HANDLE target) {
    if (devmode.empty()) return false;
    if (scope == 1) {
      PRINTER_INFO_8W info{Devmode()};
      return SetPrinterW(target, 8, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
    }
    // Marks the copy as a user's preference before it is written; the defaults of scope 1 go out
    // without this mark.
    Otpf::SetOptionInDevmode(*manager, Devmode(), DevmodeSize(), "PrinterPreference", "True");
    PRINTER_INFO_9W info{Devmode()};
    return SetPrinterW(target, 9, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
  }

  // Size queries.
  LONG SizeOfItems(DdmEscapeRequest& request) { return WriteSize(request, GetItemsSize(Target(), &answerSize)); }
  LONG SizeOfDevmode(DdmEscapeRequest& request) {
    answerSize = DevmodeSize();
    return WriteSize(request, kDdmEscDone);
  }
  LONG SizeOfFonts(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    answerSize = FontSubstitutionSize();
    return WriteSize(request, kDdmEscDone);
  }
  LONG SizeOfSecurityMarking(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    answerSize = static_cast<DWORD>(stores->SecurityMarkingCopy().size());
    return WriteSize(request, kDdmEscDone);
  }
  LONG SizeOfWatermarkNames(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    answerSize = static_cast<DWORD>(WatermarkNames().size());
    return WriteSize(request, kDdmEscDone);
  }
  LONG SizeOfMarginPapers(DdmEscapeRequest& request) {
    return WriteSize(request, margins.GetMarginPapersSize(Target(), &answerSize));
  }
  LONG SizeOfNumberList(DdmEscapeRequest& request) {
    return WriteSize(request, GetItemNumberListSize(Target(), request.param, &answerSize));
  }
  // The size field changes only when the query succeeded; otherwise the caller finds the value it
  // sent.
  LONG WriteSize(DdmEscapeRequest& request, LONG result) {
    if (result == kDdmEscDone) request.SetSize(answerSize);
    return result;
  }

  // Reads.
  LONG ReadItems(DdmEscapeRequest& request) { return GetItems(Target(), request.data, request.size); }
  // Flag 2 hands out a devmode that names a fresh temporary file, after saving the preserved
  // values there; flag 1 saves them to the file already named, if there is one. When both are set,
  // flag 2 wins. The object's own copy ends with its earlier file name in either case, as long as
  // the calls succeed.
  LONG ReadDevmode(DdmEscapeRequest& request) {
    // An open devmode is not empty, so passing this check also means that request.data is not
    // null.
    if (request.size < DevmodeSize()) return kDdmEscBufferTooSmall;
    const BYTE flags = request.Flags();
    std::string earlier;
    if (flags & 3) {
      bool ok = false;
      earlier = ReadDocPropFileName(&ok);
      if (!ok) return kDdmEscFailure;
      if (flags & 2) {
        const std::string path = stores != nullptr ? stores->GetTemporaryFilePath() : std::string();
        if (path.empty() ||
            FAILED(Otpf::SetOptionInDevmode(*manager, Devmode(), DevmodeSize(), kDocPropFileName, path.c_str())))
          return kDdmEscFailure;
        manager->SavePreservedValues(printer, kLoadDocPropFile);
      } else if (!earlier.empty()) {
        manager->SavePreservedValues(printer, kLoadDocPropFile);
      }
    }
    std::memcpy(request.data, devmode.data(), devmode.size());
    // The private part sits at the same distance from the start in the caller's buffer. The
    // zeroing is done there alone, since the object's copy must keep its secrets for the save.
    secrets->ZeroSecrets(request.data + (privateDevmode - devmode.data()), ReadPrivateDevmodeHead(privateDevmode).Size);
    // Puts the earlier name back after the copy was taken, so the temporary path stays with the
    // caller.
    if ((flags & 2) &&
        FAILED(Otpf::SetOptionInDevmode(*manager, Devmode(), DevmodeSize(), kDocPropFileName, earlier.c_str()))) {
      return kDdmEscFailure;
    }
    return kDdmEscDone;
  }
  // The list is name, zero, value, zero for each pair, and one more zero at the end. The single
  // pair "Arial" and "Courier" takes 5 + 7 + 2 + 1 = 15 bytes.
  LONG ReadFonts(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    const DWORD needed = FontSubstitutionSize();
    if (request.size < needed) return kDdmEscBufferTooSmall;
    std::string list;
    for (const auto& [name, value] : stores->FontSubstitutions()) {
      list.append(name).push_back('\0');
      list.append(value).push_back('\0');
    }
    list.push_back('\0');
    // Differs when FontSubstitutionSize had to cap its sum; the copy below would then be longer
    // than the buffer that was checked.
    if (list.size() != needed) return kDdmEscFailure;
    std::memcpy(request.data, list.data(), list.size());
    return kDdmEscDone;
  }
  LONG ReadSecurityMarking(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    const std::vector<BYTE>& copy = stores->SecurityMarkingCopy();
    if (request.size < copy.size()) return kDdmEscBufferTooSmall;
    // With nothing to copy the request may have no data, and its pointer is then null.
    if (!copy.empty()) std::memcpy(request.data, copy.data(), copy.size());
    return kDdmEscDone;
  }
  LONG ReadWatermarkNames(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    const std::string list = WatermarkNames();
    // The list has at least its closing zero, so a request without data stops here.
    if (request.size < list.size()) return kDdmEscBufferTooSmall;
    std::memcpy(request.data, list.data(), list.size());
    return kDdmEscDone;
  }
  LONG ReadMarginPapers(DdmEscapeRequest& request) {
    return margins.GetMarginPapers(Target(), request.data, request.size);
  }
  LONG ReadMargins(DdmEscapeRequest& request) {
    // GetCurrent is given no length, so the room for it has to be checked first.
    if (request.size < kMarginBytes) return kDdmEscBufferTooSmall;
    margins.GetCurrent(request.data);
    return kDdmEscDone;
  }
  // Done means that the option reads exactly "True"; any other text, or an option that cannot be
  // read, answers kDdmEscSupportInfoOff.
  LONG QuerySupportInfo(DdmEscapeRequest& request) {
    if (request.param != 1) return kDdmEscUnknownParameter;
    std::string value;
    return SUCCEEDED(manager->GetOptionString("SWSupportInfo_PUFC", value)) && value == "True" ? kDdmEscDone
                                                                                               : kDdmEscSupportInfoOff;
  }
  LONG ReadNumberList(DdmEscapeRequest& request) {
    return GetItemNumberList(Target(), request.param, request.data, request.size);
  }

  // Writes.
  LONG WriteItems(DdmEscapeRequest& request) { return SetItems(Target(), request.data, request.size, request.psCore); }
  // Writes over the copy in place and checks it afterwards, with the earlier bytes kept aside. If
  // the private part is not found or the manager does not open, those bytes and the private
  // pointer are put back.
  LONG WriteDevmode(DdmEscapeRequest& request) {
    if (request.size != DevmodeSize()) return kDdmEscSizeDiffers;
    // Same size: the buffer and the private part's place in it stay.
    const std::vector<BYTE> earlier = devmode;
    BYTE* const earlierPrivate = privateDevmode;
    std::memcpy(devmode.data(), request.data, devmode.size());
    // The caller's sizes must describe the copy as it is stored, with the
    // plug-in's part inside it.
    BYTE* found = nullptr;
    if (DWORD{Devmode()->dmSize} + Devmode()->dmDriverExtra == DevmodeSize())
      found = FindOemPrivateDevmode(Devmode(), devmode.size(), CoreKindOf(request.psCore));
    if (found == nullptr) {
      std::copy(earlier.begin(), earlier.end(), devmode.begin());
      privateDevmode = earlierPrivate;
      return kDdmEscFailure;
    }
    // The secrets the caller got zeroed stay as stored (only slots that lie
    // inside both blocks are carried).
    const BYTE* earlierBlock = earlier.data() + (earlierPrivate - devmode.data());
    // KeepSecrets needs the old block next to the new one, and the old one now exists only in the
    // saved bytes. The smaller of the two sizes keeps the work inside both.
    secrets->KeepSecrets(found, earlierBlock,
                         std::min(ReadPrivateDevmodeHead(found).Size, ReadPrivateDevmodeHead(earlierBlock).Size));
    privateDevmode = found;
    // The private part may start at another place in the new devmode, so the manager gets both
    // pointers before it reads them again.
    manager->SetPublicDevmode(Devmode());
    manager->SetPrivateDevmode(privateDevmode);
    if (FAILED(manager->Open(0))) {
      std::copy(earlier.begin(), earlier.end(), devmode.begin());
      privateDevmode = earlierPrivate;
      manager->SetPrivateDevmode(privateDevmode);
      // The manager may have taken values from the refused devmode, so it is opened once more over
      // the restored one.
      manager->Open(0);
      return kDdmEscFailure;
    }
    if (request.Flags() & 1) {
      bool ok = false;
      const std::string name = ReadDocPropFileName(&ok);
      if (!ok) return kDdmEscFailure;
      // With an empty name there is no file to load from, and the write still counts as done.
      if (!name.empty()) manager->LoadPreservedValues(printer, kLoadDocPropFile, false, 0);
    }
    return kDdmEscDone;
  }
  // Merges pairs into the list: a name already there gets the new value, a repeated name keeps its
  // last one, and names not mentioned stay. An empty name ends the input; data that runs out
  // before it is a failure, though the pairs read so far remain. For "A", "B" and the closing zero
  // the position goes 0, 2, 4.
  LONG WriteFonts(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    auto& list = stores->FontSubstitutions();
    DWORD at = 0;
    while (at < request.size) {
      std::string name;
      if (!ReadText(request.data, request.size, at, name)) return kDdmEscFailure;
      if (name.empty()) return kDdmEscDone;
      at += static_cast<DWORD>(name.size()) + 1;
      std::string value;
      if (!ReadText(request.data, request.size, at, value)) return kDdmEscFailure;
      at += static_cast<DWORD>(value.size()) + 1;
      list[name] = value;
    }
    return kDdmEscFailure;
  }
  LONG WriteSecurityMarking(DdmEscapeRequest& request) {
    if (stores == nullptr || request.size == 0 || request.data == nullptr) return kDdmEscFailure;
    stores->SecurityMarkingCopy().assign(request.data, request.data + request.size);
    return kDdmEscDone;
  }
  LONG Watermark(DdmEscapeRequest& request) {
    std::string name;
    if (stores == nullptr || !ReadText(request.data, request.size, 0, name)) return kDdmEscFailure;
    const BYTE flags = request.Flags();
    // Only the lowest flag that is set counts, so flags 3 select the watermark and do not add it.
    if (flags & 1) return stores->SelectWatermark(name);
    if (flags & 2) return stores->AddUserWatermark(name);
    if (flags & 4) return stores->DeleteUserWatermark(name);
    return kDdmEscFailure;
  }
  LONG MarginEntry(DdmEscapeRequest& request) {
    std::string key;
    if (!ReadText(request.data, request.size, 0, key)) return kDdmEscFailure;
    const BYTE flags = request.Flags();
    if (flags & 1) return margins.LoadMarginEntry(Target(), key);
    if (flags & 2) return margins.StoreMarginEntry(Target(), key);
    if (flags & 4) return margins.RemoveMarginEntry(Target(), key);
    return kDdmEscFailure;
  }
  LONG WriteMargins(DdmEscapeRequest& request) {
    if (request.size < kMarginBytes) return kDdmEscBufferTooSmall;
    margins.SetCurrent(request.data);
    return kDdmEscDone;
  }
  LONG QueryDeviceConfiguration(DdmEscapeRequest& request) {
    if (stores == nullptr) return kDdmEscFailure;
    // Without data the checks are skipped and the store gets a null pointer with size 0. Otherwise
    // the data must reach past byte 512: with 600 bytes, the address needs its zero within the
    // first 512 and the community within the last 88.
    if (request.size != 0) {
      // The address ends before the community begins; the community ends
      // inside the data.
      std::string text;
      if (!ReadText(request.data, std::min(request.size, kCommunityAt), 0, text) ||
          !ReadText(request.data, request.size, kCommunityAt, text)) {
        return kDdmEscFailure;
      }
    }
    return stores->QueryDeviceConfigurationRequest(request.data, request.size, request.psCore);
  }

  DWORD FontSubstitutionSize() {
    // Starts at 1 for the closing zero and adds two zeros for each pair. The sum is kept in 64
    // bits and capped, because a wrapped one would look like a small size.
    uint64_t size = 1;
    for (const auto& [name, value] : stores->FontSubstitutions()) size += name.size() + value.size() + 2;
    return static_cast<DWORD>(std::min<uint64_t>(size, 0xFFFFFFFF));
  }
  std::string WatermarkNames() {
    std::vector<std::string> defaults;
    std::vector<std::string> users;
    stores->GetWatermarkNames(defaults, users);
    std::string list;
    // Defaults come before the user's names, with nothing in the list to mark where one group
    // ends. Without any names the list is a single zero byte.
    for (const auto* names : {&defaults, &users})
      for (const std::string& name : *names) list.append(name).push_back('\0');
    list.push_back('\0');
    return list;
  }

  // Carries a size from a query to WriteSize within one request. The query fills it while the
  // arguments are evaluated, so it is set before WriteSize runs.
  DWORD answerSize = 0;
};

// Category 0 function 1000 is answered by Create alone.
const CDdmEscapeInterface::Impl::Route CDdmEscapeInterface::Impl::kRoutes[] = {
    {0, 1001, false, &Impl::Open},
    {0, 1002, true, &Impl::Save},
    {1, 1, true, &Impl::SizeOfItems},
    {1, 2, true, &Impl::SizeOfDevmode},
    {1, 3, true, &Impl::SizeOfFonts},
    {1, 4, true, &Impl::SizeOfSecurityMarking},
    {1, 5, true, &Impl::SizeOfWatermarkNames},
    {1, 9, true, &Impl::SizeOfMarginPapers},
    {1, 14, true, &Impl::SizeOfNumberList},
    {2, 1, true, &Impl::ReadItems},
    {2, 2, true, &Impl::ReadDevmode},
    {2, 3, true, &Impl::ReadFonts},
    {2, 4, true, &Impl::ReadSecurityMarking},
    {2, 5, true, &Impl::ReadWatermarkNames},
    {2, 9, true, &Impl::ReadMarginPapers},
    {2, 11, true, &Impl::ReadMargins},
    {2, 13, true, &Impl::QuerySupportInfo},
    {2, 14, true, &Impl::ReadNumberList},
    {3, 1, true, &Impl::WriteItems},
    {3, 2, true, &Impl::WriteDevmode},
    {3, 3, true, &Impl::WriteFonts},
    {3, 4, true, &Impl::WriteSecurityMarking},
    {3, 6, true, &Impl::Watermark},
    {3, 10, true, &Impl::MarginEntry},
    {3, 11, true, &Impl::WriteMargins},
    {3, 12, true, &Impl::QueryDeviceConfiguration},
};

CDdmEscapeInterface::CDdmEscapeInterface(HANDLE printer, IUnknown* coreHelper, DWORD scope)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->stores = std::make_unique<CEscapeStores>();
  m_impl->printer = printer;
  m_impl->scope = scope;
  if (coreHelper != nullptr) {
    // Balanced by the Release in the destructor of Impl or in ChangeHelper.
    coreHelper->AddRef();
    m_impl->helper = coreHelper;
  }
}

// Defined here, where Impl is a complete type, as the unique_ptr needs it to be for deletion.
CDdmEscapeInterface::~CDdmEscapeInterface() = default;

// Returns null, with the block left as it was, for any request other than category 0, function
// 1000. The caller owns the object. Bit 0 of the parameter becomes the scope; the devmode is not
// read until the open request.
CDdmEscapeInterface* CDdmEscapeInterface::Create(HANDLE hPrinter, IUnknown* coreHelper, ULONG escape, void* request,
                                                 DWORD requestSize) {
  if (escape != kDdmEscape || request == nullptr || requestSize < kRequestHead) return nullptr;
  BYTE* block = static_cast<BYTE*>(request);
  if (ReadLe16(block + 4) != kCategoryObject || ReadLe16(block + 6) != kFunctionCreate) return nullptr;
  auto* object = new (std::nothrow) CDdmEscapeInterface(hPrinter, coreHelper, ReadLe32(block + 8) & 1);
  if (object == nullptr) return nullptr;
  WriteLe32(block, static_cast<DWORD>(kDdmEscDone));
  return object;
}

// Returns whether the request was one from the table, not whether it worked: the operation's own
// result is in the first four bytes of the block. A request that is not routed leaves the block
// unchanged.
bool CDdmEscapeInterface::Dispatch(IUnknown* coreHelper, ULONG escape, void* request, DWORD requestSize, bool psCore) {
  if (escape != kDdmEscape || request == nullptr || requestSize < kRequestHead) return false;
  BYTE* block = static_cast<BYTE*>(request);
  const WORD category = ReadLe16(block + 4);
  const WORD function = ReadLe16(block + 6);
  const Impl::Route* route = nullptr;
  // No pair of category and function appears twice in the table, so the search needs no early end.
  for (const Impl::Route& candidate : Impl::kRoutes)
    if (candidate.category == category && candidate.function == function) route = &candidate;
  if (route == nullptr) return false;

  m_impl->ChangeHelper(coreHelper, psCore);
  DdmEscapeRequest view;
  view.block = block;
  view.param = ReadLe32(block + 8);
  view.size = ReadLe32(block + 12);
  view.psCore = psCore;
  LONG result = kDdmEscFailure;
  // Added in 64 bits: a size of 0xFFFFFFF8 plus the head would wrap to 8 in 32 bits and pass. A
  // request that is too long, or too early, is still answered, with failure.
  if (uint64_t{kRequestHead} + view.size <= requestSize && (!route->needsOpen || m_impl->opened)) {
    view.data = view.size != 0 ? block + kRequestHead : nullptr;
    try {
      result = (m_impl.get()->*route->handler)(view);
    } catch (const std::exception&) {
      // Keeps an exception, such as a failed allocation, from leaving through the driver's escape
      // call; the caller gets an ordinary failure.
      result = kDdmEscFailure;
    }
  }
  WriteLe32(block, static_cast<DWORD>(result));
  return true;
}

// To be called before the open, since only OpenCopy attaches the stores to the manager and loads
// them. With null, the requests that need a store answer failure.
void CDdmEscapeInterface::SetStores(std::unique_ptr<IDdmEscapeStores> stores) { m_impl->stores = std::move(stores); }

}  // namespace Otpf
