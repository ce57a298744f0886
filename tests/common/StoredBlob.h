// The configuration blob in the bytes the program stores under "ConfigurationData", and those bytes read
// back as the program reads them: for tests that look into or change what was stored.
#ifndef TARNWICK_TESTS_COMMON_STOREDBLOB_H
#define TARNWICK_TESTS_COMMON_STOREDBLOB_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/config/ConfigBlob.h"

// The blob's stored bytes; empty when it cannot be written.
inline std::vector<uint8_t> StoredBlobBytes(const ConfigurationBlob& blob)
{
    std::vector<uint8_t> bytes(WriteConfigurationBlob(blob, nullptr, 0));
    if (WriteConfigurationBlob(blob, bytes.data(), bytes.size()) != bytes.size())
        bytes.clear();
    return bytes;
}

// Reads stored bytes as the program does on a processor with pStateCount P-states. False when they do not
// read back; the blob is left as it was then.
inline bool ReadStoredBlob(const std::vector<uint8_t>& bytes, size_t pStateCount, ConfigurationBlob* blob)
{
    ConfigBlobLimits limits;
    limits.pStateCount = pStateCount;
    return ReadConfigurationBlob(bytes.data(), bytes.size(), limits, blob) == BlobStatus::Ok;
}

#endif
