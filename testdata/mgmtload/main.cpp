// Loads "otmgmt.dll", lists its load steps, optionally makes it load its
// system libraries (--use), unloads it and lists its unload steps.

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

void Observe(const char* step) {
  std::printf("unload: %s\n", step != nullptr ? step : "(none)");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool use = argc > 1 && std::strcmp(argv[1], "--use") == 0;
  HMODULE module = LoadLibraryW(W("otmgmt.dll"));
  if (module == nullptr) {
    std::printf("error: cannot load otmgmt.dll (%u)\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  auto count = pal::ProcCast<int (*)()>(GetProcAddress(module, "pmc_module_load_step_count"));
  auto step = pal::ProcCast<const char* (*)(int)>(GetProcAddress(module, "pmc_module_load_step"));
  auto observe = pal::ProcCast<void (*)(void (*)(const char*))>(GetProcAddress(module, "pmc_module_set_unload_observer"));
  if (count == nullptr || step == nullptr || observe == nullptr) {
    std::printf("error: the module's test entry points are missing\n");
    return 2;
  }
  for (int i = 0; i < count(); ++i) std::printf("load: %s\n", step(i));
  if (use) {
    // pmc_transport_available(int, bool*): binds the socket library and the
    // IP helper and makes the network helper.
    auto available = pal::ProcCast<int (*)(int, bool*)>(GetProcAddress(module, "_Z23pmc_transport_availableiPb"));
    bool answer = false;
    if (available == nullptr || available(1, &answer) != 0) {
      std::printf("error: pmc_transport_available\n");
      return 3;
    }
    std::printf("used\n");
  }
  observe(&Observe);
  if (!FreeLibrary(module)) return 4;
  std::printf("freed\n");
  return 0;
}
