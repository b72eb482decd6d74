#pragma once

// Resource identifiers of regbridge.
#define IDS_PROJNAME 100
#define IDR_REGBRIDGE 101
#define IDR_REGISTRYHELPER 102
