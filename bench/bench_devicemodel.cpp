// Opening the device model of the sample printer beside libcups reading a
// PPD with the same features and options, in one run.
//
// Ours, as a new process meets a printer: the description from its cache
// file, the printer's default devmode from the core (with the stored default
// private devmode), a core helper bound to it, a device model manager set up
// and opened, and every listed feature's current option read.
// libcups': ppdOpenFile, ppdMarkDefaults and every option's marked choice
// read, on a PPD written from the opened model before the run (each feature
// of the model's list with its options and its current option as default).

#include <benchmark/benchmark.h>

#include <cups/ppd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include <windows.h>
#include <winspool.h>
#include "bench/BenchSamplePrinter.h"
#include "pal/printcore/printcore.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

// The PPD API is deprecated in favour of the destination API, which does not
// read a PPD file; the benchmark measures what reading one costs.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// A PPD keyword: letters, digits and a few marks, at most 40 bytes.
bool IsPpdKeyword(const std::string& text) {
  if (text.empty() || text.size() > 40) return false;
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '+') return false;
  return true;
}

// The model's features as a PPD: each feature (its name cut where PPD
// keywords are shorter) a PickOne group member with its options (a feature without an option keyword PPD can carry keeps one,
// "Current") and its current option as the default.
std::string PpdOf(Otpf::IDeviceModelMgr& manager, size_t& features) {
  std::string text =
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
      "*LanguageEncoding: ISOLatin1\n*PCFileName: \"OTBENCH.PPD\"\n*Manufacturer: \"OT\"\n*Product: \"(Bench)\"\n"
      "*PSVersion: \"(3010.000) 0\"\n*ModelName: \"OT Bench\"\n*ShortNickName: \"OT Bench\"\n"
      "*NickName: \"OT Bench\"\n*OpenGroup: General/General\n";
  const char* const* names = nullptr;
  DWORD count = 0;
  features = 0;
  if (manager.GetFeatureList(&names, &count) != S_OK) return {};
  for (DWORD i = 0; i < count; ++i) {
    std::string feature = names[i];
    // "*Default" + the name must stay a keyword: longer names are cut and
    // kept apart by their position.
    if (feature.size() > 33) feature = feature.substr(0, 27) + "_" + std::to_string(i);
    if (!IsPpdKeyword(feature)) continue;
    std::vector<std::string> options;
    Otpf::GetOptionNameVector(manager, feature, options, 0);
    std::vector<std::string> usable;
    for (const std::string& option : options)
      if (IsPpdKeyword(option)) usable.push_back(option);
    std::string current;
    manager.GetOptionString(feature, current);
    if (usable.empty()) usable.push_back("Current");
    const bool listed = IsPpdKeyword(current) && std::find(usable.begin(), usable.end(), current) != usable.end();
    text += "*OpenUI *" + feature + "/" + feature + ": PickOne\n";
    text += "*OrderDependency: " + std::to_string(10 + i) + " AnySetup *" + feature + "\n";
    text += "*Default" + feature + ": " + (listed ? current : usable.front()) + "\n";
    for (const std::string& option : usable)
      text += "*" + feature + " " + option + "/" + option + ": \"<</" + feature + " (" + option + ")>>setpagedevice\"\n";
    text += "*CloseUI: *" + feature + "\n";
    ++features;
  }
  text += "*CloseGroup: General\n";
  return text;
}

// One machine root with the sample printer installed, its description cache
// and its stored default private devmode made, and the PPD written.
class Fixture {
 public:
  Fixture() : m_printer(m_bench.Get()) {
    // The first devmode builds the stored default and the first load the
    // cache: both exist before the run, as on an installed printer.
    std::vector<BYTE> devmode;
    Otpf::CUiDeviceModel model;
    if (!Open(nullptr, devmode, model)) return;
    size_t features = 0;
    const std::string ppd = PpdOf(*model.Manager(), features);
    m_ppd = m_bench.Root() + "/bench.ppd";
    std::ofstream(m_ppd) << ppd;
    m_features = features;
  }

  // Sets up and opens the model over the printer's default devmode, with
  // the description of `process` (null: the process's); false when this
  // build has no manager or it does not open.
  bool Open(Otpf::CDXDSingleton* process, std::vector<BYTE>& devmode, Otpf::CUiDeviceModel& model) const {
    const LONG size = DocumentPropertiesW(nullptr, m_printer, nullptr, nullptr, nullptr, 0);
    if (size <= 0) return false;
    devmode.assign(static_cast<size_t>(size), 0);
    auto* out = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (DocumentPropertiesW(nullptr, m_printer, nullptr, out, nullptr, DM_OUT_BUFFER) != IDOK) return false;
    BYTE* privatePart = Otpf::FindOemPrivateDevmode(out, devmode.size(), Otpf::GetPrinterCoreKind(m_printer));
    Otpf::CDeviceDescription_PlugIn* description =
        process != nullptr ? process->GetDescription(m_printer) : nullptr;
    return SUCCEEDED(model.Open(m_printer, out, out, privatePart, nullptr, description));
  }

  HANDLE Handle() const { return m_printer; }
  const std::string& Ppd() const { return m_ppd; }
  size_t Features() const { return m_features; }

 private:
  otbench::BenchSamplePrinter m_bench;
  HANDLE m_printer;
  std::string m_ppd;
  size_t m_features = 0;
};

Fixture& Printer() {
  static Fixture fixture;
  return fixture;
}

void BM_OpenDeviceModel(benchmark::State& state) {
  Fixture& printer = Printer();
  if (printer.Ppd().empty()) {
    state.SkipWithError("this build has no device model manager, or it does not open");
    return;
  }
  size_t read = 0;
  for (auto _ : state) {
    Otpf::CDXDSingleton process;  // a new process: the description from its cache file
    std::vector<BYTE> devmode;
    Otpf::CUiDeviceModel model;
    if (!printer.Open(&process, devmode, model)) {
      state.SkipWithError("the model does not open");
      break;
    }
    const char* const* names = nullptr;
    DWORD count = 0;
    model.Manager()->GetFeatureList(&names, &count);
    std::string option;
    for (DWORD i = 0; i < count; ++i) model.Manager()->GetOptionString(names[i], option);
    read = count;
    benchmark::DoNotOptimize(option);
  }
  state.counters["features"] = static_cast<double>(read);
}
BENCHMARK(BM_OpenDeviceModel)->Unit(benchmark::kMicrosecond);

// The steps of an open apart: the printer's default devmode from the core,
// and a core helper bound to it.
void BM_StepDefaultDevmode(benchmark::State& state) {
  Fixture& printer = Printer();
  for (auto _ : state) {
    const LONG size = DocumentPropertiesW(nullptr, printer.Handle(), nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> devmode(static_cast<size_t>(size > 0 ? size : 0));
    if (size <= 0 || DocumentPropertiesW(nullptr, printer.Handle(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()),
                                         nullptr, DM_OUT_BUFFER) != IDOK) {
      state.SkipWithError("no devmode");
      break;
    }
  }
}
BENCHMARK(BM_StepDefaultDevmode)->Unit(benchmark::kMicrosecond);

void BM_StepCoreHelper(benchmark::State& state) {
  Fixture& printer = Printer();
  for (auto _ : state) {
    IUnknown* helper = nullptr;
    if (FAILED(pal::printcore::CreateCoreHelper(printer.Handle(), nullptr, IID_IUnknown,
                                                reinterpret_cast<void**>(&helper), nullptr))) {
      state.SkipWithError("no helper");
      break;
    }
    helper->Release();
  }
}
BENCHMARK(BM_StepCoreHelper)->Unit(benchmark::kMicrosecond);

void BM_LibcupsReadPpd(benchmark::State& state) {
  Fixture& printer = Printer();
  if (printer.Ppd().empty()) {
    state.SkipWithError("no PPD: this build has no device model manager to write it from");
    return;
  }
  size_t read = 0;
  for (auto _ : state) {
    ppd_file_t* ppd = ppdOpenFile(printer.Ppd().c_str());
    if (ppd == nullptr) {
      int line = 0;
      const ppd_status_t status = ppdLastError(&line);
      const std::string why =
          std::string("libcups does not read the PPD: ") + ppdErrorString(status) + " on line " + std::to_string(line);
      state.SkipWithError(why.c_str());
      break;
    }
    ppdMarkDefaults(ppd);
    read = 0;
    for (int g = 0; g < ppd->num_groups; ++g) {
      const ppd_group_t& group = ppd->groups[g];
      for (int o = 0; o < group.num_options; ++o) {
        benchmark::DoNotOptimize(ppdFindMarkedChoice(ppd, group.options[o].keyword));
        ++read;
      }
    }
    ppdClose(ppd);
  }
  state.counters["features"] = static_cast<double>(read);
  state.counters["model features"] = static_cast<double>(printer.Features());
}
BENCHMARK(BM_LibcupsReadPpd)->Unit(benchmark::kMicrosecond);

}  // namespace
