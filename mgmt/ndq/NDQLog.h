#pragma once

#include "mgmt/common/PmcLogManager.h"

// A failed step of an NDQ call goes to the log's NDQ category at level 1.
inline void ndq_log_failure(const char* call) { pmc_log_printf("NDQ", 1, "%s", call); }
