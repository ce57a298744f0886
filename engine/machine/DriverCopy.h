// The copy of the checked driver that the driver service names. The kernel opens a service's driver by its
// path when the service starts, so the service must not name the program's own folder: a folder on the way
// there could be a link that its owner re-points between the check and the load. The service therefore
// names a copy of exactly the bytes that were checked, written into a folder of its own that is made new
// for every load, under the system's Windows folder (never a path from the environment), with an access
// list that lets only Administrators and SYSTEM in, and checked through its handle to be a folder and no
// link. The copy is recorded (DriverCopyRecord.h) as soon as its folder is made, before any service names
// it, and goes with the service (RealMachine's removal of the service removes it as well), its record with
// it. Removal holds the folder, checked to be no link, and deletes the driver in it and then the folder
// through handles, never through a path looked up again.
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
    // reading only, until Release. False (and nothing left behind) when any step fails.
    bool Make(const std::vector<uint8_t>& image);
    const std::wstring& Path() const { return m_path; }
    // Lets others read and the copy be removed again (once the service has started from it).
    void Release();
    // The copy now belongs to the service: it goes when the service is removed.
    void Keep() { m_kept = true; }

private:
    std::wstring m_folder;
    std::wstring m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_kept = false;
};

// Removes the copy that a service named, file and folder, when the path is one of the copies; true when
// nothing of it is left (also when the path was not a copy). Removing a copy whose driver is still being
// unloaded is tried again for a while. A folder that is a link is never removed through.
bool RemoveDriverCopy(const std::wstring& imagePath);

// Removes every recorded copy that no service names any more (a run that ended before it removed its
// copy), once the service is gone: each is tried once, and never through a link. A folder of a copy's name
// that is not recorded was not made here (anyone may make one) and is left alone, not even opened.
void RemoveLeftoverDriverCopies();

#endif
