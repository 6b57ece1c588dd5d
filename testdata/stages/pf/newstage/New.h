#pragma once
#include "pf/common/Lock.h"
