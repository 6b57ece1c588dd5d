#pragma once
#include "pf/devmode/Upward.h"
