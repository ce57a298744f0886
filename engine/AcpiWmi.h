// Reading the firmware's ACPI P-states through WMI ("ROOT\WMI", class ProcessorBiosInfo).
#ifndef TARNWICK_ENGINE_ACPIWMI_H
#define TARNWICK_ENGINE_ACPIWMI_H

#include "engine/AcpiPss.h"

// A new table of every processor record, or null on failure (also when WMI returns no record).
AcpiPssTable* ReadAcpiPStatesFromWmi();

// Frees every record with its state array, then the table itself. Null is allowed.
void FreeAcpiPssTable(AcpiPssTable* table);

#endif
