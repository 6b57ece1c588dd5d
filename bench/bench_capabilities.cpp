// The paper names (DC_PAPERNAMES) that the user-interface plug-in answers
// from its capability cache beside the same answer computed with the device
// model loaded: the first query of a plug-in object without a valid cached
// answer opens the model over the printer (description, stored settings)
// before it can answer; a cached answer needs neither. The cached path is
// expected at least ten times faster, and within three times of reading one
// registry value of the answer's size (the floor: the cache reads that value
// and a few small ones beside it).
//
// Measured twice: on the plug-in object, as the core asks it, and through
// DeviceCapabilitiesW, which adds the core's own work (its description and
// the devmode it makes) to both paths alike. The numbers of the last
// measurement are in bench/README.md.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <objbase.h>
#include <winreg.h>

#include "bench/BenchSamplePrinter.h"
#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/PrinterData.h"
#include "pf/devmode/PrivateDevmode.h"
#include "ui/printtime/PrintTimeFactories.h"
#include "ui/shell/Module.h"
#include "ui/shell/OemUI.h"

namespace {

// The user's cached paper names of the printer.
WString UserEntry(const WString& userKey) {
  return userKey + W("\\DriverSettings\\Capabilities\\DC_PAPERNAMES_LONGTIME");
}

// The printer with a devmode made by the core and the core helper it
// publishes to the plug-in: what every query below is handed, as the core
// hands it. The printer's cache is written as its initialisation writes it,
// and the user has a per-printer key, as after a first use of the printer.
class BenchUi {
 public:
  BenchUi() {
    Otui::RegisterPrintTimeServices();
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

    Otui::IOemUI* object = NewObject();
    WString name = W("Bench");
    const HRESULT initialized = object->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    object->Release();
    if (FAILED(initialized)) throw std::runtime_error("the printer's initialisation failed");
    if (!Otpf::ReadPrinterDataString(Printer(), nullptr, W("UserEntrySubPath"), m_userKey))
      throw std::runtime_error("the printer names no user key");
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_userKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      throw std::runtime_error("the user key cannot be made");
    RegCloseKey(key);
  }
  ~BenchUi() {
    if (m_helper != nullptr) m_helper->Release();
    Otui::UnregisterPrintTimeServices();
  }

  HANDLE Printer() const { return m_printer.Get(); }
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
  BYTE* PrivatePart() const { return m_private; }
  const WString& UserKey() const { return m_userKey; }

  // A plug-in object published the core's helper, as the core makes one.
  Otui::IOemUI* NewObject() const {
    void* out = nullptr;
    if (FAILED(Otui::DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &out))) return nullptr;
    auto* factory = static_cast<IClassFactory*>(out);
    out = nullptr;
    factory->CreateInstance(nullptr, IID_IPrintOemUI2, &out);
    factory->Release();
    auto* object = static_cast<Otui::IOemUI*>(static_cast<IPrintOemUI2*>(out));
    object->PublishDriverInterface(m_helper);
    return object;
  }

 private:
  otbench::BenchSamplePrinter m_printer;
  std::vector<BYTE> m_devmode;
  BYTE* m_private = nullptr;
  IUnknown* m_helper = nullptr;
  WString m_userKey;
};

BenchUi& Ui() {
  static BenchUi ui;
  return ui;
}

// The paper names on a new plug-in object; its answer count.
DWORD AskPlugIn(std::vector<WCHAR>& names) {
  BenchUi& ui = Ui();
  Otui::IOemUI* object = ui.NewObject();
  DWORD result = 0;
  const HRESULT answer = object->DeviceCapabilities(nullptr, ui.Printer(), nullptr, DC_PAPERNAMES, names.data(),
                                                    ui.Devmode(), ui.PrivatePart(), 0, &result);
  object->Release();
  return answer == Otpf::kDevCapsReplacesCoreAnswer ? result : 0;
}

int AskWin32(std::vector<WCHAR>& names) {
  return DeviceCapabilitiesW(W("Bench"), nullptr, DC_PAPERNAMES, names.data(), Ui().Devmode());
}

// Drops the user's copy, so that the next query computes the answer.
void ForgetUserCopy() { RegDeleteTreeW(HKEY_CURRENT_USER, UserEntry(Ui().UserKey()).c_str()); }

// A few queries make the user's copy valid: the first copies the printer's
// stamp, the next the forms database's time.
void WarmUserCopy(std::vector<WCHAR>& names) {
  for (int i = 0; i < 3; ++i) AskPlugIn(names);
}

template <class Ask>
void Query(benchmark::State& state, bool cached, Ask ask) {
  Ui();
  std::vector<WCHAR> names(64 * 256);
  WarmUserCopy(names);
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      ForgetUserCopy();
      state.ResumeTiming();
    }
    const long long result = ask(names);
    if (result <= 0) {
      state.SkipWithError("the plug-in did not answer");
      break;
    }
    benchmark::DoNotOptimize(names.data());
  }
}

void BM_PaperNamesFromTheCache(benchmark::State& state) { Query(state, true, AskPlugIn); }
void BM_PaperNamesFromTheModel(benchmark::State& state) { Query(state, false, AskPlugIn); }
void BM_DeviceCapabilitiesFromTheCache(benchmark::State& state) { Query(state, true, AskWin32); }
void BM_DeviceCapabilitiesFromTheModel(benchmark::State& state) { Query(state, false, AskWin32); }

// The floor: one registry value of the cached answer's size, read from an
// open key.
void BM_RegistryValueOfTheSameSize(benchmark::State& state) {
  Ui();
  std::vector<WCHAR> names(64 * 256);
  WarmUserCopy(names);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, UserEntry(Ui().UserKey()).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    state.SkipWithError("no cached answer");
    return;
  }
  for (auto _ : state) {
    DWORD size = static_cast<DWORD>(names.size() * sizeof(WCHAR));
    DWORD type = 0;
    if (RegQueryValueExW(key, W("Data"), nullptr, &type, reinterpret_cast<BYTE*>(names.data()), &size) !=
        ERROR_SUCCESS) {
      state.SkipWithError("the value does not read");
      break;
    }
    benchmark::DoNotOptimize(size);
  }
  RegCloseKey(key);
}

BENCHMARK(BM_PaperNamesFromTheCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaperNamesFromTheModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceCapabilitiesFromTheCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceCapabilitiesFromTheModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegistryValueOfTheSameSize)->Unit(benchmark::kMicrosecond);

}  // namespace
