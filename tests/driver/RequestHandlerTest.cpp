// Kestramil's request handling over a simulated processor: every control, the refusals, the MSR
// allow-list, masking, clock-modulation levels, affinity and IRQL on every path.
#include "driver/RequestHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/driver/SimulatedProcessor.h"

namespace {

// One answered request. The buffer served for both directions, so whatever the handler did not
// overwrite still holds the request's words or the fill.
struct Result {
    int32_t status;
    uint32_t information;
    std::vector<uint8_t> buffer;

    // Reads word i through memcpy, since the buffer is bytes. There is no bounds check: the
    // request must have declared an input or output of at least 4 * (i + 1) bytes, so Word(1)
    // needs 8.
    uint32_t Word(size_t i) const
    {
        uint32_t w = 0;
        std::memcpy(&w, buffer.data() + i * 4, 4);
        return w;
    }
};

// Stands in the bytes that the request words do not cover; a word that still reads 0xCCCCCCCC was
// not written by the handler.
constexpr uint8_t kFill = 0xCC;

// One request through a buffer of exactly max(in, out) bytes, so that AddressSanitizer catches any access
// past the lengths the request declared.
Result Send(SimulatedProcessor& sim, uint32_t code, const std::vector<uint32_t>& words, uint32_t inLength,
           uint32_t outLength, int32_t openCount = 0)
{
    // information starts at a value no test expects, so a later 0 or 8 shows that the handler
    // stored it, on refusals too.
    Result r{0, 0xDEADu, std::vector<uint8_t>(std::max(inLength, outLength), kFill)};
    // The copy is cut to the buffer, not to inLength. With lengths 8 and 12, three words go in
    // although only two are declared, so a handler that trusted the buffer's contents over
    // inLength would be noticed.
    const size_t copied = std::min<size_t>(words.size() * 4, r.buffer.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (copied != 0)
        std::memcpy(r.buffer.data(), words.data(), copied);
    const KmOps ops = sim.Ops();
    // With both lengths 0 there is no storage to point at, so the handler gets a plain null.
    r.status = KmHandleDeviceControl(&ops, code, r.buffer.empty() ? nullptr : r.buffer.data(), inLength, outLength,
                                     openCount, &r.information);
    return r;
}

// The program's way: the request's own length, and a reply buffer of at least one word.
Result Send(SimulatedProcessor& sim, uint32_t code, const std::vector<uint32_t>& words, uint32_t outLength = 4)
{
    return Send(sim, code, words, static_cast<uint32_t>(words.size() * 4), outLength);
}

// Indexing a bank creates a zero entry for a register it lacks, and the register would then no
// longer fault. Call this only where PERF_CTL is present.
uint64_t Perf(SimulatedProcessor& sim, uint32_t core) { return sim.banks[core][MSR_IA32_PERF_CTL]; }

TEST(RequestHandler, ReadsEveryRegisterTheProgramUsesOnTheCurrentProcessor)
{
    SimulatedProcessor sim;
    sim.PopulateAll(0x0123456700000000ull);
    // The request names no processor, so the reply has to come from bank 1, which is also where
    // the expected value is taken from.
    sim.current = 1;
    for (uint32_t msr : {0x17u, 0xCDu, 0xCEu, 0xEEu, 0x198u, 0x199u, 0x19Au, 0x19Cu, 0x1A0u}) {
        const Result r = Send(sim, IOCTL_CPU_READ_MSR, {msr}, 8);
        const uint64_t expected = sim.banks[1][msr];
        ASSERT_EQ(r.status, KM_STATUS_SUCCESS) << std::hex << msr;
        EXPECT_EQ(r.information, 8u);
        // The reply is the 64-bit value as two words, low half first: word 0 has bits 31:0 and
        // word 1 has bits 63:32.
        EXPECT_EQ(r.Word(0), static_cast<uint32_t>(expected));
        EXPECT_EQ(r.Word(1), static_cast<uint32_t>(expected >> 32));
    }
    EXPECT_EQ(sim.Count('m'), 0u) << "reads stay on the caller's processor";
    EXPECT_TRUE(sim.IrqlBalanced());
}

TEST(RequestHandler, RefusesReadsOfOtherRegistersWithoutTouchingThem)
{
    SimulatedProcessor sim;
    sim.PopulateAll();
    // 0x19B lies between the readable 0x19A and 0x19C, and 0x1A1 follows the readable 0x1A0, so an
    // allow-list written as a range would fail here.
    for (uint32_t msr : {0x0u, 0x10u, 0x1Bu, 0x3Au, 0x19Bu, 0x1A1u, 0xC0000082u, 0xFFFFFFFFu}) {
        // The register is given a value so that a read would succeed if it were tried. The refusal
        // can then only come from the allow-list, not from a fault.
        sim.banks[0][msr] = 0x5555;
        const Result r = Send(sim, IOCTL_CPU_READ_MSR, {msr}, 8);
        EXPECT_EQ(r.status, KM_STATUS_ACCESS_DENIED) << std::hex << msr;
        EXPECT_EQ(r.information, 0u);
        // Word 0 still holds the requested register number, so word 1 is the first one that can
        // show an unwanted reply.
        EXPECT_EQ(r.Word(1), 0xCCCCCCCCu) << "no reply written";
    }
    // The same simulation served the whole loop, so one check at the end covers each refused
    // register.
    EXPECT_TRUE(sim.journal.empty());
}

TEST(RequestHandler, FaultingReadFailsAndLeavesTheReplyAlone)
{
    SimulatedProcessor sim;  // empty banks: every register faults
    // The register is on the allow-list, so the read is tried and the fault is reported as
    // UNSUCCESSFUL, which keeps it distinct from the ACCESS_DENIED of a refused register.
    const Result r = Send(sim, IOCTL_CPU_READ_MSR, {MSR_IA32_THERM_STATUS}, 8);
    EXPECT_EQ(r.status, KM_STATUS_UNSUCCESSFUL);
    EXPECT_EQ(r.information, 0u);
    EXPECT_EQ(r.Word(1), 0xCCCCCCCCu);
}

// IOCTL_CPU_WRITE_MSR: only the bits the program changes may differ from what the register reads back.
TEST(RequestHandler, WritesOnlyTheBitsTheProgramChanges)
{
    // The requests below are built from these two values by flipping or replacing bits, so each
    // case differs from the register only in the bits it names.
    const uint64_t misc = 0x0000004000840089ull;  // Enhanced SpeedStep (bit 16) off
    const uint64_t perf = 0x0000000006130926ull;
    // The status follows from the difference between the requested and the current value. In
    // PERF_CTL the low 16 bits may change only within 0xDF3F: 0x0926 to 0xC629 passes, while
    // flipping 0x2000 gives 0x2926 and touches bit 13, which is bit 5 of the FID byte. One
    // forbidden bit refuses the whole write, even beside the permitted bit 16 of MISC_ENABLE.
    struct Case {
        const char* what;
        uint32_t msr;
        uint64_t requested;
        int32_t status;
    } cases[] = {
        {"switch Enhanced SpeedStep on", MSR_IA32_MISC_ENABLE, misc | (1ull << 16), KM_STATUS_SUCCESS},
        {"rewrite as read", MSR_IA32_MISC_ENABLE, misc, KM_STATUS_SUCCESS},
        {"another low bit of MISC_ENABLE", MSR_IA32_MISC_ENABLE, misc ^ ((1ull << 16) | 2), KM_STATUS_ACCESS_DENIED},
        {"the IDA disable bit of MISC_ENABLE", MSR_IA32_MISC_ENABLE, misc ^ (1ull << 38), KM_STATUS_ACCESS_DENIED},
        {"disengage IDA", MSR_IA32_PERF_CTL, perf | (1ull << 32), KM_STATUS_SUCCESS},
        {"a new FID/VID target", MSR_IA32_PERF_CTL, (perf & ~0xFFFFull) | 0xC629, KM_STATUS_SUCCESS},
        {"FID byte bit 5", MSR_IA32_PERF_CTL, perf ^ 0x2000, KM_STATUS_ACCESS_DENIED},
        {"VID bits above 5", MSR_IA32_PERF_CTL, perf ^ 0x80, KM_STATUS_ACCESS_DENIED},
        {"PERF_CTL bit 16", MSR_IA32_PERF_CTL, perf ^ 0x10000, KM_STATUS_ACCESS_DENIED},
        {"PERF_CTL bit 33", MSR_IA32_PERF_CTL, perf ^ (1ull << 33), KM_STATUS_ACCESS_DENIED},
        {"clock modulation", MSR_IA32_CLOCK_MODULATION, 0x10, KM_STATUS_ACCESS_DENIED},
        {"P-state status", MSR_IA32_PERF_STATUS, 0, KM_STATUS_ACCESS_DENIED},
        {"APIC base", 0x1B, 0, KM_STATUS_ACCESS_DENIED},
        {"system-call entry", 0xC0000082u, 0, KM_STATUS_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SimulatedProcessor sim;
        sim.PopulateAll();
        // This control names no processor, so it must act on the one the thread is on; the move
        // count below has to stay 0.
        sim.current = 2;
        sim.banks[2][MSR_IA32_MISC_ENABLE] = misc;
        sim.banks[2][MSR_IA32_PERF_CTL] = perf;
        // These two registers exist in the bank, so refusing them is the allow-list's decision and
        // not the result of a faulting read.
        sim.banks[2][0x1B] = 0xFEE00900;
        sim.banks[2][0xC0000082u] = 0xFFFFF80000001000ull;
        const uint64_t before = sim.banks[2][c.msr];
        // The request is three words: register, low half, high half.
        const Result r = Send(sim, IOCTL_CPU_WRITE_MSR,
                             {c.msr, static_cast<uint32_t>(c.requested), static_cast<uint32_t>(c.requested >> 32)});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.information, 0u) << c.what;
        EXPECT_EQ(sim.banks[2][c.msr], c.status == KM_STATUS_SUCCESS ? c.requested : before) << c.what;
        // A permitted write is carried out even when it changes nothing, as in the "rewrite as
        // read" case; a refused one never reaches the register.
        EXPECT_EQ(sim.Count('w'), c.status == KM_STATUS_SUCCESS ? 1u : 0u) << c.what;
        for (const auto& a : sim.journal)
            EXPECT_EQ(a.irql, KM_HIGH_LEVEL) << c.what << ": read and write in one raised section";
        EXPECT_EQ(sim.Count('m'), 0u) << c.what;
        EXPECT_TRUE(sim.IrqlBalanced()) << c.what;
    }
}

TEST(RequestHandler, WriteFaultsReportFailureWithIrqlRestored)
{
    SimulatedProcessor sim;
    sim.PopulateAll();
    sim.faultingWrites.insert(MSR_IA32_PERF_CTL);
    const uint64_t perf = Perf(sim, 0);
    // The high word 1 asks for bit 32 and the low word repeats what is there, so the request
    // passes the bit check and gets as far as the faulting write.
    Result r = Send(sim, IOCTL_CPU_WRITE_MSR, {MSR_IA32_PERF_CTL, static_cast<uint32_t>(perf), 1});
    EXPECT_EQ(r.status, KM_STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Perf(sim, 0), perf);
    EXPECT_TRUE(sim.IrqlBalanced());

    sim.banks[0].erase(MSR_IA32_MISC_ENABLE);  // the comparison's read faults: nothing is written
    r = Send(sim, IOCTL_CPU_WRITE_MSR, {MSR_IA32_MISC_ENABLE, 0x10000, 0});
    EXPECT_EQ(r.status, KM_STATUS_UNSUCCESSFUL);
    // The one write is the faulted attempt of the first request, which the journal also records;
    // the second request added none.
    EXPECT_EQ(sim.Count('w'), 1u);
    EXPECT_TRUE(sim.IrqlBalanced());
}

TEST(RequestHandler, FidVidIsMaskedToItsFieldsAndKeepsTheHighBits)
{
    // low16 is (fid & 0xDF) << 8 | (vid & 0x3F). For 0x1FF and 0xFF that is 0xDF << 8 | 0x3F =
    // 0xDF3F; for 0xABCD0009 and 0x12340010 it is 0x09 << 8 | 0x10 = 0x0910. Unlike
    // IOCTL_CPU_WRITE_MSR, this control drops stray bits instead of refusing them.
    struct Case {
        uint32_t fid, vid;
        uint64_t low16;
    } cases[] = {
        {0x49, 0x26, 0x4926},       // half ratio
        {0x86, 0x1C, 0x861C},       // Super LFM
        {0x0B, 0x3F, 0x0B3F},
        {0x20, 0x00, 0x0000},       // FID byte bit 5 is no field
        {0x1FF, 0xFF, 0xDF3F},      // wider words masked to 8 and 6 bits
        {0xABCD0009u, 0x12340010u, 0x0910},
    };
    for (const Case& c : cases) {
        SimulatedProcessor sim;
        sim.PopulateAll();
        sim.banks[1][MSR_IA32_PERF_CTL] = 0xFFFFFFFFFFFFFFFFull;  // bit 32 (IDA disengage) and everything else set
        sim.banks[3][MSR_IA32_PERF_CTL] = 0x0000000100000000ull;
        const Result r = Send(sim, IOCTL_CPU_SET_FIDVID, {1, c.fid, c.vid});
        ASSERT_EQ(r.status, KM_STATUS_SUCCESS);
        EXPECT_EQ(r.information, 0u);
        // Starting from all ones shows that the low 16 bits are replaced as a whole: bits 13, 7
        // and 6, which belong to no field, end up 0, while bits 63:16 stay set.
        EXPECT_EQ(Perf(sim, 1), 0xFFFFFFFFFFFF0000ull | c.low16) << std::hex << c.fid << " " << c.vid;
        EXPECT_EQ(Send(sim, IOCTL_CPU_SET_FIDVID, {3, c.fid, c.vid}).status, KM_STATUS_SUCCESS);
        EXPECT_EQ(Perf(sim, 3), 0x0000000100000000ull | c.low16) << "IDA disengage survives";
        EXPECT_EQ(sim.banks[0][MSR_IA32_PERF_CTL], 0x199u) << "other cores untouched";
        // Only register accesses are checked, because the journal also holds the moves to
        // processors 1 and 3.
        for (const auto& a : sim.journal)
            if (a.kind == 'r' || a.kind == 'w')
                EXPECT_EQ(a.irql, KM_HIGH_LEVEL);
        EXPECT_EQ(sim.Count('W'), 0u) << "no wait without clock modulation";
        EXPECT_TRUE(sim.IrqlBalanced());
    }
}

TEST(RequestHandler, DutyLevelsSetOrClearClockModulation)
{
    const uint64_t others = 0xFFFFFFFFFFFFFFE1ull;  // every bit but 4:1
    // Levels 1 to 7 set bit 4 and put the level in bits 3:1: level 4 gives 0x10 | 4 << 1 = 0x18.
    // Level 8 and above clear bits 4:1, so modulation is off; 0x1A then becomes 0. Bits outside
    // 4:1 must survive in each case.
    struct Case {
        uint32_t level;
        uint64_t start;
        uint64_t expected;
    } cases[] = {
        {0, others, others | 0x10 | 0x2},  // 0 counts as 1
        {1, others, others | 0x10 | 0x2},
        {4, others | 0x1E, others | 0x10 | 0x8},
        {7, others, others | 0x10 | 0xE},
        {8, others | 0x1E, others},
        {9, others | 0x14, others},
        {0xFFFFFFFFu, 0x1A, 0},
    };
    for (const Case& c : cases) {
        // Both controls that carry a level have to treat it alike, so each case runs through the
        // two of them on a fresh simulation.
        for (uint32_t code : {IOCTL_CPU_SET_THROTTLE, IOCTL_CPU_SET_FIDVID_THROTTLE}) {
            SimulatedProcessor sim;
            sim.PopulateAll();
            sim.banks[2][MSR_IA32_CLOCK_MODULATION] = c.start;
            // The level is the second word of one request and the fourth of the other, after FID
            // and VID.
            const Result r = code == IOCTL_CPU_SET_THROTTLE ? Send(sim, code, {2, c.level})
                                                             : Send(sim, code, {2, 0x0B, 0x20, c.level});
            ASSERT_EQ(r.status, KM_STATUS_SUCCESS);
            EXPECT_EQ(sim.banks[2][MSR_IA32_CLOCK_MODULATION], c.expected) << "level " << c.level;
            // back() on an empty journal is undefined, so the test has to stop here if nothing was
            // recorded.
            ASSERT_FALSE(sim.journal.empty());
            const auto& last = sim.journal.back();
            EXPECT_EQ(last.kind, 'W') << "the wait follows the write";
            EXPECT_EQ(last.msrOrProcessor, 2u);
            EXPECT_EQ(last.irql, 0u) << "the wait runs at the caller's IRQL";
            EXPECT_TRUE(sim.IrqlBalanced());
        }
    }
}

TEST(RequestHandler, FidVidThrottleSetsTargetAndModulationTogether)
{
    SimulatedProcessor sim;
    sim.PopulateAll();
    sim.banks[1][MSR_IA32_PERF_CTL] = 0x0000000100000000ull;
    sim.banks[1][MSR_IA32_CLOCK_MODULATION] = 0;
    ASSERT_EQ(Send(sim, IOCTL_CPU_SET_FIDVID_THROTTLE, {1, 0x46, 0x21, 3}).status, KM_STATUS_SUCCESS);
    // FID 0x46 and VID 0x21 make the low half 0x4621, and bit 32 is kept. Level 3 makes the
    // modulation 0x10 | 3 << 1 = 0x16.
    EXPECT_EQ(Perf(sim, 1), 0x0000000100004621ull);
    EXPECT_EQ(sim.banks[1][MSR_IA32_CLOCK_MODULATION], 0x16u);
    EXPECT_EQ(sim.raises, 1) << "both read-modify-writes in one raised section";
}

// Affinity: a request for the processor the thread runs on changes nothing; otherwise the thread moves and
// stays there (the governor restores its own mask).
TEST(RequestHandler, MovesTheThreadOnlyWhenNeededAndLeavesItThere)
{
    for (uint32_t code : {IOCTL_CPU_SET_FIDVID, IOCTL_CPU_SET_FIDVID_THROTTLE, IOCTL_CPU_SET_THROTTLE}) {
        SimulatedProcessor sim;
        sim.PopulateAll();
        // Word 0 is the processor in all three requests, which lets the second half of the test
        // redirect the same request by changing that word alone.
        const std::vector<uint32_t> request = code == IOCTL_CPU_SET_THROTTLE ? std::vector<uint32_t>{0, 8}
                                              : code == IOCTL_CPU_SET_FIDVID ? std::vector<uint32_t>{0, 9, 0x20}
                                                                             : std::vector<uint32_t>{0, 9, 0x20, 8};
        ASSERT_EQ(Send(sim, code, request).status, KM_STATUS_SUCCESS);
        EXPECT_EQ(sim.Count('m'), 0u) << std::hex << code;

        std::vector<uint32_t> toTwo = request;
        toTwo[0] = 2;
        // The journal is not cleared between the requests. This is the index of the first new
        // entry, which should be the move itself, so the loop below starts one after it.
        const size_t first = sim.journal.size();
        ASSERT_EQ(Send(sim, code, toTwo).status, KM_STATUS_SUCCESS);
        EXPECT_EQ(sim.Count('m'), 1u);
        EXPECT_EQ(sim.current, 2u) << "the affinity is not restored";
        for (size_t i = first + 1; i < sim.journal.size(); ++i)
            EXPECT_EQ(sim.journal[i].processor, 2u) << "every access after the move runs on processor 2";
        EXPECT_TRUE(sim.IrqlBalanced());
    }
}

TEST(RequestHandler, ThreadThatDidNotMoveWritesNothing)
{
    SimulatedProcessor sim;
    sim.PopulateAll();
    // The thread stays on processor 0 although 3 was asked for. Going on would put processor 3's
    // target into processor 0's register, so the handler must confirm where it runs before the
    // first access.
    sim.moveFails = true;
    const uint64_t before = Perf(sim, 0);
    const Result r = Send(sim, IOCTL_CPU_SET_FIDVID, {3, 0x0B, 0x30});
    EXPECT_EQ(r.status, KM_STATUS_UNSUCCESSFUL);
    // Not even the read of the read-modify-write may happen on the wrong processor.
    EXPECT_EQ(sim.Count('r') + sim.Count('w'), 0u);
    EXPECT_EQ(Perf(sim, 0), before);
    EXPECT_TRUE(sim.IrqlBalanced());
}

TEST(RequestHandler, RefusesProcessorsOutsideTheActiveOnes)
{
    SimulatedProcessor four(4);
    four.PopulateAll();
    SimulatedProcessor many(100);  // more than an affinity mask can name
    many.PopulateAll();
    // The limit is the smaller of the active count and 64. With 4 processors the last valid number
    // is 3; with 100 it is 63, and 99 is refused although that processor exists.
    const struct {
        SimulatedProcessor* sim;
        uint32_t processor;
        int32_t status;
    } cases[] = {
        {&four, 3, KM_STATUS_SUCCESS},
        {&four, 4, KM_STATUS_INVALID_PARAMETER},
        {&four, 64, KM_STATUS_INVALID_PARAMETER},
        {&four, 0xFFFFFFFFu, KM_STATUS_INVALID_PARAMETER},
        {&many, 63, KM_STATUS_SUCCESS},
        {&many, 64, KM_STATUS_INVALID_PARAMETER},
        {&many, 99, KM_STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        for (uint32_t code : {IOCTL_CPU_SET_FIDVID, IOCTL_CPU_SET_FIDVID_THROTTLE, IOCTL_CPU_SET_THROTTLE}) {
            // The two simulations are reused across cases, so entries of an earlier successful
            // request have to go before the journal can be expected empty.
            c.sim->journal.clear();
            // One request fits all three controls because extra words are ignored: word 1 is the
            // level 8 for IOCTL_CPU_SET_THROTTLE and the FID for the other two, and word 3 is the
            // level for the combined control.
            const Result r = Send(*c.sim, code, {c.processor, 8, 0x20, 8});
            EXPECT_EQ(r.status, c.status) << std::hex << code << " processor " << std::dec << c.processor;
            if (c.status != KM_STATUS_SUCCESS)
                EXPECT_TRUE(c.sim->journal.empty()) << "no move, no access";
            EXPECT_TRUE(c.sim->IrqlBalanced());
        }
    }
}

TEST(RequestHandler, FaultsInNamedProcessorRequestsKeepIrqlBalancedAndSkipTheWait)
{
    struct Case {
        const char* what;
        uint32_t code;
        std::vector<uint32_t> request;
        // Removes the register from processor 1's bank, so the read that comes before the write
        // faults.
        bool erasePerfCtl;
        // The register whose write faults; 0 means none.
        uint32_t faultingWrite;
    } cases[] = {
        {"FID/VID, read faults", IOCTL_CPU_SET_FIDVID, {1, 9, 0x20}, true, 0},
        {"FID/VID, write faults", IOCTL_CPU_SET_FIDVID, {1, 9, 0x20}, false, MSR_IA32_PERF_CTL},
        {"FID/VID and modulation, target faults", IOCTL_CPU_SET_FIDVID_THROTTLE, {1, 9, 0x20, 8}, false,
         MSR_IA32_PERF_CTL},
        {"FID/VID and modulation, modulation faults", IOCTL_CPU_SET_FIDVID_THROTTLE, {1, 9, 0x20, 8}, false,
         MSR_IA32_CLOCK_MODULATION},
        {"modulation faults", IOCTL_CPU_SET_THROTTLE, {1, 3}, false, MSR_IA32_CLOCK_MODULATION},
    };
    for (const Case& c : cases) {
        SimulatedProcessor sim;
        sim.PopulateAll();
        if (c.erasePerfCtl)
            sim.banks[1].erase(MSR_IA32_PERF_CTL);
        if (c.faultingWrite != 0)
            sim.faultingWrites.insert(c.faultingWrite);
        const Result r = Send(sim, c.code, c.request);
        EXPECT_EQ(r.status, KM_STATUS_UNSUCCESSFUL) << c.what;
        EXPECT_EQ(r.information, 0u) << c.what;
        // The wait belongs to a completed modulation write. It is skipped even when the target was
        // written and only the modulation faulted.
        EXPECT_EQ(sim.Count('W'), 0u) << c.what;
        EXPECT_TRUE(sim.IrqlBalanced()) << c.what;
    }
}

TEST(RequestHandler, OpenCountIsTheReply)
{
    // The banks stay empty, so a success also shows that this control needs no register.
    SimulatedProcessor sim;
    // The count is passed on as it is: -1 comes back as 0xFFFFFFFF and is neither clamped nor
    // refused.
    for (int32_t count : {0, 3, -1}) {
        const Result r = Send(sim, IOCTL_CPU_GET_OPEN_COUNT, {}, 0, 4, count);
        ASSERT_EQ(r.status, KM_STATUS_SUCCESS);
        EXPECT_EQ(r.information, 4u);
        EXPECT_EQ(static_cast<int32_t>(r.Word(0)), count);
    }
}

// Short requests and replies are refused before the buffer is read (the buffer is exactly as long as the
// request says, so a read past it would stop the test under AddressSanitizer).
TEST(RequestHandler, RefusesShortBuffersBeforeTouchingThem)
{
    // The two lengths are judged separately, the request first: a read with 0 and 0 is an invalid
    // parameter, not a small buffer. Room in one direction does not make up for the other, so a
    // write with lengths 8 and 12 is refused although the buffer has 12 bytes, and so is an open
    // count with 16 and 0.
    struct Case {
        uint32_t code;
        uint32_t inLength, outLength;
        int32_t status;
    } cases[] = {
        {IOCTL_CPU_READ_MSR, 3, 8, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_READ_MSR, 0, 0, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_READ_MSR, 4, 7, KM_STATUS_BUFFER_TOO_SMALL},
        {IOCTL_CPU_READ_MSR, 4, 4, KM_STATUS_BUFFER_TOO_SMALL},
        {IOCTL_CPU_WRITE_MSR, 11, 4, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_WRITE_MSR, 8, 12, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_SET_FIDVID, 11, 4, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_SET_FIDVID_THROTTLE, 15, 4, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_SET_FIDVID_THROTTLE, 12, 16, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_SET_THROTTLE, 7, 4, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_SET_THROTTLE, 4, 0, KM_STATUS_INVALID_PARAMETER},
        {IOCTL_CPU_GET_OPEN_COUNT, 0, 3, KM_STATUS_BUFFER_TOO_SMALL},
        {IOCTL_CPU_GET_OPEN_COUNT, 16, 0, KM_STATUS_BUFFER_TOO_SMALL},
    };
    for (const Case& c : cases) {
        SimulatedProcessor sim;
        sim.PopulateAll();
        // The first word is a readable register, so a refused read is due to its lengths and not
        // to the allow-list.
        const Result r = Send(sim, c.code, {0x199, 0, 0, 0}, c.inLength, c.outLength);
        EXPECT_EQ(r.status, c.status) << std::hex << c.code << " in " << c.inLength << " out " << c.outLength;
        EXPECT_EQ(r.information, 0u);
        EXPECT_TRUE(sim.journal.empty());
        // The lengths are checked before the IRQL is raised, so a refusal has nothing to restore.
        EXPECT_EQ(sim.raises, 0);
    }

    // No buffer at all counts as an empty one.
    SimulatedProcessor sim;
    const KmOps ops = sim.Ops();
    uint32_t information = 7;
    // The declared lengths 4 and 8 would be enough for a read; with a null buffer they are treated
    // as 0, so the request counts as missing. The open count below needs no request and fails on
    // its reply instead.
    EXPECT_EQ(KmHandleDeviceControl(&ops, IOCTL_CPU_READ_MSR, nullptr, 4, 8, 0, &information),
              KM_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(KmHandleDeviceControl(&ops, IOCTL_CPU_GET_OPEN_COUNT, nullptr, 0, 4, 0, &information),
              KM_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(information, 0u);
}

TEST(RequestHandler, LongerBuffersAndControlsWithoutReplyNeedNoReplyBuffer)
{
    SimulatedProcessor sim;
    sim.PopulateAll();
    EXPECT_EQ(Send(sim, IOCTL_CPU_SET_THROTTLE, {1, 8}, 8, 0).status, KM_STATUS_SUCCESS);
    // Twenty bytes are declared where the control uses twelve; a longer request is accepted and
    // its first three words decide.
    EXPECT_EQ(Send(sim, IOCTL_CPU_SET_FIDVID, {1, 9, 0x20, 0xFFFF, 0xFFFF}, 20, 0).status, KM_STATUS_SUCCESS);
    EXPECT_EQ(Perf(sim, 1) & 0xFFFF, 0x0920u) << "extra words ignored";
    // The reply buffer has 32 bytes, yet information reports the 8 written, and word 2, the first
    // after the reply, keeps the fill.
    const Result r = Send(sim, IOCTL_CPU_READ_MSR, {MSR_IA32_PERF_CTL}, 4, 32);
    EXPECT_EQ(r.information, 8u);
    EXPECT_EQ(r.Word(2), 0xCCCCCCCCu) << "nothing written past the reply";
}

TEST(RequestHandler, RefusesEveryOtherCode)
{
    SimulatedProcessor sim;
    sim.PopulateAll();
    // The whole code has to match. In the CTL_CODE layout the low two bits are the transfer
    // method, so 0x9C402401 to 0x9C402403 share device and function and differ only in that, and
    // 0x9C412400 has another device type.
    for (uint32_t code : {0x9C402408u, 0x9C40241Cu, 0x9C4023FCu, 0x9C402401u, 0x9C402402u, 0x9C402403u,
                          0x9C412400u, 0x00222000u, 0u, 0xFFFFFFFFu}) {
        // Sixteen bytes each way satisfy the longest request and reply, so only the code can be
        // the reason for the refusal.
        const Result r = Send(sim, code, {MSR_IA32_PERF_CTL, 0, 1, 8}, 16, 16);
        EXPECT_EQ(r.status, KM_STATUS_NOT_IMPLEMENTED) << std::hex << code;
        EXPECT_EQ(r.information, 0u);
        EXPECT_EQ(r.Word(3), 8u) << "buffer untouched";
    }
    EXPECT_TRUE(sim.journal.empty());
}

TEST(RequestHandler, WordsNeedNoAlignment)
{
    SimulatedProcessor sim;
    sim.PopulateAll();
    // One byte more than the 8-byte reply: starting at offset 1 makes the address odd and leaves
    // exactly 8 bytes, so a write past the reply would leave the allocation.
    std::vector<uint8_t> storage(9, 0);
    uint8_t* buffer = storage.data() + 1;
    const uint32_t msr = MSR_IA32_THERM_STATUS;
    // The test itself must copy bytes here and below, since using the odd address as a uint32_t
    // pointer would be undefined.
    std::memcpy(buffer, &msr, 4);
    const KmOps ops = sim.Ops();
    uint32_t information = 0;
    ASSERT_EQ(KmHandleDeviceControl(&ops, IOCTL_CPU_READ_MSR, buffer, 4, 8, 0, &information), KM_STATUS_SUCCESS);
    uint32_t low = 0;
    std::memcpy(&low, buffer, 4);
    EXPECT_EQ(low, static_cast<uint32_t>(sim.banks[0][MSR_IA32_THERM_STATUS]));
}

}  // namespace
