// The JSON reader and writer live in the common layer; this name stays for code that includes it from here.
#pragma once

#include "common/json.h"
