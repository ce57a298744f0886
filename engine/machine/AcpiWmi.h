// Reading the firmware's ACPI P-states through WMI ("ROOT\WMI", class ProcessorBiosInfo).
#ifndef TARNWICK_ENGINE_MACHINE_ACPIWMI_H
#define TARNWICK_ENGINE_MACHINE_ACPIWMI_H

#include "engine/cpu/AcpiPss.h"

struct IWbemClassObject;
struct IEnumWbemClassObject;

// A new table of every processor record, or null on failure (also when WMI returns no record). COM is
// initialised for the call and uninitialised after it only when this call's initialisation succeeded.
AcpiPssTable* ReadAcpiPStatesFromWmi();

// Frees every record with its state array, then the table itself. Null is allowed.
void FreeAcpiPssTable(AcpiPssTable* table);

// One ProcessorBiosInfo instance as a new record. Each property is taken only when it can be read; the
// record keeps the states the embedded "State" array really holds, at most its "Count", and none when the
// count lies outside 1..255.
ProcessorPssInfo* ReadProcessorRecord(IWbemClassObject* object);

// Every instance an enumeration returns, in order, as a new table; null when it returns none.
AcpiPssTable* ReadProcessorRecords(IEnumWbemClassObject* objects);

#endif
