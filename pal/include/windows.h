#pragma once
// The stand-in's umbrella header: product code includes this where Windows
// code would include <windows.h>.

#include <wintypes.h>
#include <winerror.h>
#include <winbase.h>
#include <winnls.h>
#include "pal/base/wstring.h"
#include <libloaderapi.h>
#include <processthreadsapi.h>
#include "pal/kernel32/sysinfo.h"
#include "pal/kernel32/profile.h"
#include "pal/kernel32/version.h"
#include "pal/advapi32/token.h"
#include <debugapi.h>
#include "pal/kernel32/message.h"
#include "pal/kernel32/environment.h"
#include "pal/kernel32/locale.h"
#include <winuser.h>
#include <wingdi.h>
#include <winreg.h>
#include <resourceapi.h>
#include "pal/kernel32/threadlocal.h"
#include "pal/gdi32/devicecontext.h"
