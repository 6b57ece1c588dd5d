#pragma once
// The stand-in's umbrella header: product code includes this where Windows
// code would include <windows.h>.

#include "pal/wintypes.h"
#include "pal/winerror.h"
#include "pal/winbase.h"
#include "pal/winnls.h"
#include "pal/wstring.h"
