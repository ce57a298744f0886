// Whether the Kestramil.sys about to be installed is the genuine driver: its SHA-256 digest, taken through
// the system's cryptography provider, against the digest built into the program. The file is read whole
// through one handle that shares reading only, and the digest is taken of the bytes read: those bytes are
// what the system is given to load (DriverCopy.h), so nothing is read from the path again. The caller may
// keep the handle, so that no one can change, replace or delete the file meanwhile.
#ifndef TARNWICK_ENGINE_MACHINE_DRIVERIMAGE_H
#define TARNWICK_ENGINE_MACHINE_DRIVERIMAGE_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

enum class DriverImageCheck {
    Genuine,  // the digest matches; the file is held
    Missing,  // the file cannot be opened for reading
    Altered,  // the digest differs, or could not be taken
};

// A held driver file; closing it (or destroying the holder) lets others write the file again.
class CHeldDriverFile {
public:
    CHeldDriverFile() = default;
    CHeldDriverFile(const CHeldDriverFile&) = delete;
    CHeldDriverFile& operator=(const CHeldDriverFile&) = delete;
    ~CHeldDriverFile() { Close(); }

    HANDLE* Out() { return &m_file; }
    bool Held() const { return m_file != INVALID_HANDLE_VALUE; }
    void Close();

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

// The SHA-256 digest of what is left to read of the file, from the system's AES provider; false when the
// provider or a read fails.
bool Sha256OfFile(HANDLE file, uint8_t digest[32]);

// The SHA-256 digest of bytes in memory; false when the provider fails.
bool Sha256OfBytes(const std::vector<uint8_t>& bytes, uint8_t digest[32]);

// A driver image is far smaller than this; a larger file is not the driver.
constexpr uint32_t kLargestDriverImage = 16u * 1024 * 1024;

// Opens the file at any path length, shared for reading only, reads it whole through that handle and
// compares the digest of what was read with the expected one. The file stays held in *held only when it is
// genuine; *image (when given) then holds exactly the bytes that were checked, for the copy the system
// loads (DriverCopy.h), so that nothing is read from the path again.
DriverImageCheck CheckDriverImage(const std::wstring& path, const uint8_t expected[32], CHeldDriverFile* held,
                                  std::vector<uint8_t>* image = nullptr);

#endif
