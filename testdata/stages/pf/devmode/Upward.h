#pragma once
#include "pf/model/Model.h"
