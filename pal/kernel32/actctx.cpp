/*
 * Keeps activation contexts as bare reference counts: a handle is the address of a small heap
 * object, listed in a process-wide set under one lock. Creation can check that a manifest resource
 * exists, but its contents are not read. Activation pushes the handle and a cookie on a stack of
 * the calling thread, and deactivation pops the top entry if its cookie matches. The current
 * context is whatever lies on top of that stack.
 */
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "pal/base/immortal.h"
#include <windows.h>

namespace {

struct ActivationContext {
  // Starts at one for the creator, whose ReleaseActCtx gives it back.
  std::atomic<int> references{1};
};

struct Contexts {
  std::mutex lock;
  std::set<ActivationContext*> live;
};

Contexts& AllContexts() {
  static pal::detail::Immortal<Contexts> contexts;
  return contexts.Get();
}

struct Activation {
  HANDLE context;
  ULONG_PTR cookie;
};
// Both are per thread, so a cookie is unique only within its thread.
thread_local std::vector<Activation> t_activations;
thread_local ULONG_PTR t_nextCookie = 1;

// Call with the lock held. The handle is looked up by address and not dereferenced, so a stale or
// foreign value simply yields null.
ActivationContext* Live(HANDLE handle) {
  auto* context = static_cast<ActivationContext*>(handle);
  return AllContexts().live.count(context) ? context : nullptr;
}

// A context made from a module's manifest resource needs that resource:
// the module given by handle or read as a data file from its path.
bool HasManifest(const ACTCTXW& request) {
  if (request.lpResourceName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const bool byHandle = (request.dwFlags & ACTCTX_FLAG_HMODULE_VALID) != 0;
  HMODULE module = byHandle ? request.hModule
                            : LoadLibraryExW(request.lpSource, nullptr,
                                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return false;
  const bool found = FindResourceW(module, request.lpResourceName, RT_MANIFEST) != nullptr;
  // Saved before FreeLibrary, which may overwrite the last error.
  const DWORD error = GetLastError();
  if (!byHandle) FreeLibrary(module);
  if (!found) SetLastError(error);
  return found;
}

}  // namespace

HANDLE CreateActCtxW(PCACTCTXW pActCtx) {
  if (!pActCtx || pActCtx->cbSize != sizeof(ACTCTXW) ||
      (!pActCtx->lpSource && !(pActCtx->dwFlags & ACTCTX_FLAG_HMODULE_VALID))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // HasManifest has already set the last error.
  if ((pActCtx->dwFlags & ACTCTX_FLAG_RESOURCE_NAME_VALID) && !HasManifest(*pActCtx)) return INVALID_HANDLE_VALUE;
  auto* context = new ActivationContext();
  std::lock_guard guard(AllContexts().lock);
  AllContexts().live.insert(context);
  return context;
}

void AddRefActCtx(HANDLE hActCtx) {
  std::lock_guard guard(AllContexts().lock);
  if (ActivationContext* context = Live(hActCtx)) ++context->references;
}

void ReleaseActCtx(HANDLE hActCtx) {
  std::lock_guard guard(AllContexts().lock);
  ActivationContext* context = Live(hActCtx);
  // Erased and deleted under the same lock, so Live cannot find a context that is being destroyed.
  if (context && --context->references == 0) {
    AllContexts().live.erase(context);
    delete context;
  }
}

BOOL ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie) {
  if (!lpCookie) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard guard(AllContexts().lock);
    // A null handle is accepted and stacked too; GetCurrentActCtx then answers null until it is
    // deactivated.
    if (hActCtx && !Live(hActCtx)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  *lpCookie = t_nextCookie++;
  t_activations.push_back(Activation{hActCtx, *lpCookie});
  return TRUE;
}

// Only the most recent activation may be deactivated.
BOOL DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie) {
  (void)dwFlags;
  // With cookies 1 and 2 active, 1 is refused until 2 has been popped.
  if (t_activations.empty() || t_activations.back().cookie != ulCookie) {
    SetLastError(ERROR_SXS_INVALID_DEACTIVATION);
    return FALSE;
  }
  t_activations.pop_back();
  return TRUE;
}

BOOL GetCurrentActCtx(HANDLE* lphActCtx) {
  if (!lphActCtx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lphActCtx = t_activations.empty() ? nullptr : t_activations.back().context;
  // The caller receives a reference of its own and has to release it.
  if (*lphActCtx) AddRefActCtx(*lphActCtx);
  return TRUE;
}
