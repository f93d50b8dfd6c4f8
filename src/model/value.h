// The ordered value tree lives in the common layer; this name stays for code that includes it from here.
#pragma once

#include "common/value.h"
