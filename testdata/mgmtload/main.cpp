// Loads the management library, uses it, unloads it and says whether it
// really went.
//
//   otmgmtload [--probe] [--use] [--thread]
//
// --probe loads the probe module (the library's objects with entry points to
// its start-up and shutdown record) and lists the steps of both; --use makes
// the library bind its system libraries; --thread has a second thread use
// the library and outlive the unload.

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <windows.h>

namespace {

void Observe(const char* step) {
  std::printf("unload: %s\n", step != nullptr ? step : "(none)");
  std::fflush(stdout);
}

bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

// Uses the library through what the module exports: the probe's entry point,
// or the API's transport query (which binds the same libraries).
bool Use(HMODULE module, bool probe) {
  if (probe) {
    auto use = pal::ProcCast<int (*)()>(GetProcAddress(module, "otprobe_use"));
    return use != nullptr && use() == 0;
  }
  auto available = pal::ProcCast<int16_t (*)(int32_t)>(GetProcAddress(module, "NDQTransportAvailable"));
  auto init = pal::ProcCast<int32_t (*)(void**)>(GetProcAddress(module, "NDQInit"));
  auto uninit = pal::ProcCast<void (*)(void*)>(GetProcAddress(module, "NDQUnInit"));
  if (available == nullptr || init == nullptr || uninit == nullptr) return false;
  void* context = nullptr;
  if (init(&context) != 0) return false;
  available(1);
  uninit(context);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool probe = HasFlag(argc, argv, "--probe");
  const bool use = HasFlag(argc, argv, "--use");
  const bool thread = HasFlag(argc, argv, "--thread");
  const char* soname = probe ? "libotmgmtprobe.so" : "libotmgmt.so";
  HMODULE module = LoadLibraryW(probe ? W("otmgmtprobe.dll") : W("otmgmt.dll"));
  if (module == nullptr) {
    std::printf("error: cannot load the library (%u)\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  void (*observe)(void (*)(const char*)) = nullptr;
  if (probe) {
    auto count = pal::ProcCast<int (*)()>(GetProcAddress(module, "otprobe_load_step_count"));
    auto step = pal::ProcCast<const char* (*)(int)>(GetProcAddress(module, "otprobe_load_step"));
    observe = pal::ProcCast<void (*)(void (*)(const char*))>(GetProcAddress(module, "otprobe_set_unload_observer"));
    if (count == nullptr || step == nullptr || observe == nullptr) {
      std::printf("error: the probe's entry points are missing\n");
      return 2;
    }
    for (int i = 0; i < count(); ++i) std::printf("load: %s\n", step(i));
  }
  if (use) {
    if (!Use(module, probe)) {
      std::printf("error: the library could not be used\n");
      return 3;
    }
    std::printf("used\n");
  }

  // A thread that used the library and is still running when it goes.
  std::mutex lock;
  std::condition_variable changed;
  int stage = 0;  // 1: the thread used it; 2: the library is gone
  bool threadUsed = false;
  std::thread other;
  if (thread) {
    other = std::thread([&] {
      threadUsed = Use(module, probe);
      std::unique_lock<std::mutex> hold(lock);
      stage = 1;
      changed.notify_all();
      changed.wait(hold, [&] { return stage == 2; });
    });
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return stage == 1; });
    if (!threadUsed) {
      std::printf("error: the thread could not use the library\n");
      stage = 2;
      changed.notify_all();
      hold.unlock();
      other.join();
      return 3;
    }
    std::printf("thread used\n");
  }

  if (observe != nullptr) observe(&Observe);
  if (!FreeLibrary(module)) return 4;
  std::printf("freed\n");
  // The loader may keep an object mapped behind the stand-in's back (a
  // pending thread-exit destructor pins it); the library must really go.
  void* still = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (still != nullptr) {
    std::printf("still mapped\n");
    ::dlclose(still);
  } else {
    std::printf("unmapped\n");
  }
  std::fflush(stdout);
  if (thread) {
    {
      std::lock_guard<std::mutex> hold(lock);
      stage = 2;
    }
    changed.notify_all();
    other.join();
    std::printf("thread ended\n");
  }
  return 0;
}
