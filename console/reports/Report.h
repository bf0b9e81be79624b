#pragma once

// The report machinery moved to console/reportengine; this name stays for the files that still include it.
#include "console/reportengine/Report.h"
