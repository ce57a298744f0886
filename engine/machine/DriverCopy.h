// The copy of the checked driver that the driver service names. The kernel opens a service's driver by its
// path when the service starts, so the service must not name the program's own folder: a folder on the way
// there could be a link that its owner re-points between the check and the load. The service therefore
// names a copy of exactly the bytes that were checked, written into a folder of its own that is made new
// for every load, under the system's Windows folder (never a path from the environment), with an access
// list that lets only Administrators and SYSTEM in. The folder is made relative to the held Temp folder and
// held from its making (nobody may rename or delete it meanwhile) until the copy's object goes, after the
// service has started; the file is made and opened again relative to that handle. The copy is recorded
// (DriverCopyRecord.h) with the folder's identity as soon as the folder is made, before any service names
// it, and goes with the service (RealMachine's removal of the service removes it as well), its record with
// it. Removal takes only a recorded folder, opens it without following a link, compares its identity with
// the record's through that handle, and deletes the driver in it and then the folder through handles, never
// through a path looked up again; a folder that is another one is left alone and its record forgotten.
#ifndef TARNWICK_ENGINE_MACHINE_DRIVERCOPY_H
#define TARNWICK_ENGINE_MACHINE_DRIVERCOPY_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Where the copies' folders are made: "<system Windows folder>\Temp"; false when it cannot be read.
bool DriverCopyBase(std::wstring* base);

// The name of a copy's folder: "Tarnwick-Kestramil-" and sixteen hexadecimal digits.
std::wstring DriverCopyFolderName(uint64_t number);

// The copy's folder when the path is one of the copies (the base, a folder named as above, Kestramil.sys);
// empty otherwise. Only such a path is ever removed.
std::wstring DriverCopyFolderOf(const std::wstring& base, const std::wstring& imagePath);

// One copy. It is removed when the object goes unless it was handed to a service (Keep).
class CDriverCopy {
public:
    CDriverCopy() = default;
    CDriverCopy(const CDriverCopy&) = delete;
    CDriverCopy& operator=(const CDriverCopy&) = delete;
    ~CDriverCopy();

    // Makes the folder and writes the bytes into Kestramil.sys in it; the file stays open, shared for
    // reading only, until Release, and the folder until the object goes. False (and nothing left behind)
    // when any step fails.
    bool Make(const std::vector<uint8_t>& image);
    const std::wstring& Path() const { return m_path; }
    // Lets the copy be removed again (once the service has started from it).
    void Release();
    // The copy now belongs to the service: it goes when the service is removed.
    void Keep() { m_kept = true; }

private:
    std::wstring m_name;
    std::wstring m_path;
    HANDLE m_folder = INVALID_HANDLE_VALUE;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_kept = false;
};

// Removes the copy that a service named, file and folder, when the path is one of the copies and its folder
// the one recorded; true when nothing of it is left (also when the path was not a copy). Removing a copy
// whose driver is still being unloaded is tried again for a while. A folder that is not recorded is left
// alone, not even opened; one at a recorded name that is a link or another folder is left alone too, and its
// record forgotten.
bool RemoveDriverCopy(const std::wstring& imagePath);

// Removes every recorded copy that no service names any more (a run that ended before it removed its
// copy), once the service is gone: each is tried once, as RemoveDriverCopy does. A folder of a copy's name
// that is not recorded was not made here (anyone may make one) and is left alone, not even opened. A record
// by name alone (an earlier version's) proves nothing: it is forgotten and its folder left.
void RemoveLeftoverDriverCopies();

#endif
