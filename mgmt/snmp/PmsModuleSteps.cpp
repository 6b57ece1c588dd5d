// The snmp layer's load-time objects; their init priority places them among
// the library's steps (common/PmcModule.cpp).

#include "mgmt/common/PmcModuleStep.h"
#include "mgmt/snmp/PmsTransStream.h"

// 3. The codec family "TransStream", registered with the codec registry,
// which is made by this first use and torn down after the family.
static CPmcModuleStep s_codecStep PMC_LOAD_ORDER_SNMP("codec family TransStream registered",
                                               "codec family reset and codec registry torn down");
CPmsTransStreamFamily g_transStreamFamily PMC_LOAD_ORDER_SNMP;
