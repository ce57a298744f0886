// Whether the Kestramil.sys about to be installed is the genuine driver: its SHA-256 digest, taken through
// the system's cryptography provider, against the digest built into the program. The file is read through
// a handle that shares reading only, and the caller keeps that handle until the service has started, so
// that no one can change, replace or delete the file between the check and the load.
#ifndef TARNWICK_ENGINE_MACHINE_DRIVERIMAGE_H
#define TARNWICK_ENGINE_MACHINE_DRIVERIMAGE_H

#include <windows.h>

#include <cstdint>
#include <string>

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

// Opens the file at any path length, shared for reading only, and compares its digest with the expected
// one. The file stays held in *held only when it is genuine.
DriverImageCheck CheckDriverImage(const std::wstring& path, const uint8_t expected[32], CHeldDriverFile* held);

#endif
