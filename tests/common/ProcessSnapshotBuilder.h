// Builds a process snapshot buffer the way Windows lays out SystemProcessInformation, for a given pointer
// size, so that tests can hand the program any list of processes. Pure: no windows.h.
#ifndef TARNWICK_TESTS_COMMON_PROCESSSNAPSHOTBUILDER_H
#define TARNWICK_TESTS_COMMON_PROCESSSNAPSHOTBUILDER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class SnapshotBuilder {
public:
    explicit SnapshotBuilder(unsigned pointerSize) : m_pointerSize(pointerSize) {}

    void Add(uint32_t pid, uint64_t create, uint64_t user, uint64_t kernel, const std::u16string& name)
    {
        m_entries.push_back({pid, create, user, kernel, name});
    }

    // Lays the entries out (each 256 bytes, names after them) for a buffer at address base.
    std::vector<uint8_t> Build(uint64_t base) const
    {
        const size_t entrySize = 256;
        const size_t namesAt = entrySize * m_entries.size();
        size_t total = namesAt;
        for (const Entry& e : m_entries)
            total += e.name.size() * 2;
        std::vector<uint8_t> b(total, 0);
        size_t nameOffset = namesAt;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            uint8_t* p = b.data() + i * entrySize;
            const uint32_t next = i + 1 < m_entries.size() ? static_cast<uint32_t>(entrySize) : 0;
            Store(p, next);
            Store(p + 32, e.create);
            Store(p + 40, e.user);
            Store(p + 48, e.kernel);
            Store(p + 56, static_cast<uint16_t>(e.name.size() * 2));
            const uint64_t address = e.name.empty() ? 0 : base + nameOffset;
            if (m_pointerSize == 8) {
                Store(p + 64, address);
                Store(p + 80, static_cast<uint64_t>(e.pid));
            } else {
                Store(p + 60, static_cast<uint32_t>(address));
                Store(p + 68, e.pid);
            }
            if (!e.name.empty())
                std::memcpy(b.data() + nameOffset, e.name.data(), e.name.size() * 2);
            nameOffset += e.name.size() * 2;
        }
        return b;
    }

private:
    struct Entry {
        uint32_t pid;
        uint64_t create, user, kernel;
        std::u16string name;
    };
    template <typename T>
    static void Store(uint8_t* p, T v)
    {
        std::memcpy(p, &v, sizeof v);
    }
    unsigned m_pointerSize;
    std::vector<Entry> m_entries;
};

#endif
