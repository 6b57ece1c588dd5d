#include "pf/devmode/Upward.h"
