#pragma once
// The library's start-up and shutdown. When the shared library is loaded,
// its process-wide objects are set up in a fixed order (each registering its
// unload step as it goes); when it is unloaded the steps run in reverse, so
// whatever was made first is torn down last. Objects made on first use
// register their teardown at that moment and so go before the load-time ones.

extern "C" {

// Testing aids: the steps the module took when it was loaded, and an
// observer called with each step it takes when it is unloaded.
int pmc_module_load_step_count();
const char* pmc_module_load_step(int index);
void pmc_module_set_unload_observer(void (*observer)(const char* step));

}
