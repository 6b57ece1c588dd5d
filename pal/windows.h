#pragma once
// The stand-in's umbrella header: product code includes this where Windows
// code would include <windows.h>.

#include "pal/wintypes.h"
#include "pal/winerror.h"
#include "pal/winbase.h"
#include "pal/winnls.h"
#include "pal/wstring.h"
#include "pal/libloaderapi.h"
#include "pal/sysinfo.h"
#include "pal/profile.h"
#include "pal/version.h"
#include "pal/token.h"
#include "pal/debugapi.h"
#include "pal/message.h"
#include "pal/environment.h"
#include "pal/locale.h"
#include "pal/winuser.h"
#include "pal/wingdi.h"
#include "pal/winreg.h"
#include "pal/resourceapi.h"
#include "pal/threadlocal.h"
#include "pal/devicecontext.h"
