#pragma once
// The print core's interface to its plug-ins: feature/option pairs and the
// data types of attribute answers. The core helper interfaces are declared
// here and defined with the core models that use them.

#include <wintypes.h>

struct PRINT_FEATURE_OPTION {
  LPCSTR pszFeature;
  LPCSTR pszOption;
};
using PPRINT_FEATURE_OPTION = PRINT_FEATURE_OPTION*;
static_assert(sizeof(PRINT_FEATURE_OPTION) == 16);

enum EATTRIBUTE_DATATYPE {
  kADT_UNKNOWN = 0,
  kADT_BOOL = 1,
  kADT_INT = 2,
  kADT_LONG = 3,
  kADT_DWORD = 4,
  kADT_ASCII = 5,
  kADT_UNICODE = 6,
  kADT_BINARY = 7,
  kADT_SIZE = 8,
  kADT_RECT = 9,
  kADT_CUSTOMSIZEPARAMS = 10,
};

struct IPrintCoreHelper;
struct IPrintCoreHelperUni;
struct IPrintCoreHelperPS;
