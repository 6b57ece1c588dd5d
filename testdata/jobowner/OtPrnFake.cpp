// A fake of the maker's printer resource module: its one entry point
// answers a fixed number. (Its string 8308 cannot be carried here: the
// stand-in gives modules loaded as code no resources.)

#define PRN_EXPORT extern "C" __attribute__((visibility("default")))

PRN_EXPORT int OupmFunction(int request) { return request == 0 ? 0x4F54 : 0; }
