// A device capability answered by the user-interface plug-in from its
// per-user cache beside one it computes from the device model: the first
// query of a plug-in object without a cached answer opens the model over the
// printer (description, stored settings) before it can answer; a cached
// answer needs neither. The cached path is expected at least ten times
// faster.
//
// The capability handler here is the benchmark's own: its cache is a map,
// and its answer from the model is the paper list the model holds.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <objbase.h>
#include <stdexcept>

#include "bench/BenchSamplePrinter.h"
#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/model/DeviceModelMgr.h"
#include "ui/shell/Module.h"
#include "ui/shell/OemUI.h"

namespace {

class BenchPaperCaps final : public Otpf::CDevCaps {
 public:
  HRESULT GetResultCode() override { return Otpf::kDevCapsReplacesCoreAnswer; }
};

// One answer per index, shared by the handlers of the run as a per-user
// cache is shared by the plug-in objects of a user.
std::map<WORD, LONG>& BenchCache() {
  static std::map<WORD, LONG> cache;
  return cache;
}

class BenchCapsHandler final : public Otpf::CDevCaps_Handler {
 public:
  explicit BenchCapsHandler(Otpf::IDeviceModelMgr& manager) : m_manager(manager) {}
  bool GetDeviceCaps(bool modelLoaded, WORD index, PVOID, LONG* result) override {
    if (!modelLoaded) {
      const auto it = BenchCache().find(index);
      if (it == BenchCache().end()) return false;
      *result = it->second;
      return true;
    }
    std::vector<std::string> papers;
    if (FAILED(m_manager.GetOptionNameVector("PaperSize", papers, 0))) return false;
    *result = static_cast<LONG>(papers.size());
    if (m_store) BenchCache()[index] = *result;
    return true;
  }
  bool RefreshCaps(const WORD*, DWORD, DWORD, bool) override { return true; }
  Otpf::CDevCaps* FindOrCreateCaps(WORD index) override { return index == DC_PAPERS ? &m_papers : nullptr; }
  static inline bool m_store = true;

 private:
  Otpf::IDeviceModelMgr& m_manager;
  BenchPaperCaps m_papers;
};

// The printer with a devmode made by the core and the core helper it
// publishes to the plug-in: what every query below is handed, as the core
// hands it.
class BenchUi {
 public:
  BenchUi() {
    Otpf::DeviceSettingServices services;
    services.createDevCapsHandler = [](Otpf::IDeviceModelMgr& manager, bool, HANDLE) {
      return std::unique_ptr<Otpf::CDevCaps_Handler>(std::make_unique<BenchCapsHandler>(manager));
    };
    Otpf::SetDeviceSettingServices(services);
    const LONG size = DocumentPropertiesW(nullptr, Printer(), nullptr, nullptr, nullptr, 0);
    if (size <= 0) throw std::runtime_error("the printer makes no devmode");
    m_devmode.assign(static_cast<size_t>(size), 0);
    auto* full = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    if (DocumentPropertiesW(nullptr, Printer(), nullptr, full, nullptr, DM_OUT_BUFFER) != IDOK)
      throw std::runtime_error("the printer makes no devmode");
    m_private = Otpf::FindOemPrivateDevmode(full, m_devmode.size(), Otpf::kCoreKindUnidrv);
    if (m_private == nullptr) throw std::runtime_error("the devmode has no plug-in part");
    void* helper = nullptr;
    if (FAILED(pal::printcore::CreateCoreHelper(Printer(), full, IID_IUnknown, &helper, nullptr)))
      throw std::runtime_error("the core gives no helper");
    m_helper = static_cast<IUnknown*>(helper);
  }
  ~BenchUi() {
    if (m_helper != nullptr) m_helper->Release();
    Otpf::SetDeviceSettingServices({});
  }

  HANDLE Printer() const { return m_printer.Get(); }
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
  BYTE* PrivatePart() const { return m_private; }
  IUnknown* Helper() const { return m_helper; }

 private:
  otbench::BenchSamplePrinter m_printer;
  std::vector<BYTE> m_devmode;
  BYTE* m_private = nullptr;
  IUnknown* m_helper = nullptr;
};

BenchUi& Ui() {
  static BenchUi ui;
  return ui;
}

// A plug-in object published the core's helper, as the core makes one.
Otui::IOemUI* NewObject() {
  void* out = nullptr;
  if (FAILED(Otui::DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &out))) return nullptr;
  auto* factory = static_cast<IClassFactory*>(out);
  out = nullptr;
  factory->CreateInstance(nullptr, IID_IPrintOemUI2, &out);
  factory->Release();
  auto* object = static_cast<Otui::IOemUI*>(static_cast<IPrintOemUI2*>(out));
  object->PublishDriverInterface(Ui().Helper());
  return object;
}

HRESULT Ask(Otui::IOemUI* object, DWORD& result) {
  BenchUi& ui = Ui();
  return object->DeviceCapabilities(nullptr, ui.Printer(), nullptr, DC_PAPERS, nullptr, ui.Devmode(), ui.PrivatePart(),
                                    0, &result);
}

// Each query on a new plug-in object, as the core makes one per request.
void Query(benchmark::State& state, bool cached) {
  Ui();
  BenchCache().clear();
  BenchCapsHandler::m_store = cached;
  if (cached) {
    Otui::IOemUI* warm = NewObject();
    DWORD result = 0;
    Ask(warm, result);
    warm->Release();
  }
  for (auto _ : state) {
    Otui::IOemUI* object = NewObject();
    DWORD result = 0;
    const HRESULT answer = Ask(object, result);
    object->Release();
    if (answer != Otpf::kDevCapsReplacesCoreAnswer || result == 0) {
      state.SkipWithError("the plug-in did not answer");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

void BM_CapabilityFromTheCache(benchmark::State& state) { Query(state, true); }
void BM_CapabilityFromTheModel(benchmark::State& state) { Query(state, false); }

BENCHMARK(BM_CapabilityFromTheCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapabilityFromTheModel)->Unit(benchmark::kMicrosecond);

}  // namespace
