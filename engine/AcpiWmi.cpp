#include "engine/AcpiWmi.h"

// The WMI query is written with processor detection; until then no ACPI table can be read.
AcpiPssTable* ReadAcpiPStatesFromWmi()
{
    return nullptr;
}

void FreeAcpiPssTable(AcpiPssTable* table)
{
    if (table == nullptr)
        return;
    for (ProcessorPssInfo* info : table->processors) {
        if (info != nullptr)
            delete[] info->State;
        delete info;
    }
    delete table;
}
