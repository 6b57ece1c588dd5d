#pragma once
// The framework's process-wide caches and tables live in the module that
// links the framework in (each plug-in module has its own copy). They are
// kept past static destruction, since objects torn down at exit may still
// use them, so a module that is freed before the process ends hands them
// back at its detach: otherwise its image goes and their memory stays,
// unreachable, for every load of the module.

namespace Otpf {

// Called by a piece of process-wide state when it is made: `release` frees
// it, after which it is made afresh on next use. The same function is
// registered once until the next release.
void RegisterProcessStateRelease(void (*release)());

// Frees every piece registered, last made first. Only when nothing of the
// framework runs any more: the module's detach after its last object went.
void ReleaseProcessState();

}  // namespace Otpf
