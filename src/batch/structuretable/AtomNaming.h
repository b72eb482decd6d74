#pragma once

class PeriodicTable;

namespace AtomNaming {

// The process-wide periodic table, created on first use and loaded from the
// path of "PeriodicTable.txt" in the application settings; a missing file
// leaves it empty and the next call tries again.
PeriodicTable& periodicTable();

} // namespace AtomNaming
