/*
 * Squares a number modulo 2^p - 1 repeatedly with a floating-point transform and checks each step.
 * Setup shapes the plan, builds its tables and picks the kernels; a value is then set, squared by
 * SquareAndAdd and read back as bits. The value is stored rotated left by shift_, which doubles
 * with each squaring. inputSum_ holds the weighted sum of the current digits, against which reads
 * and squarings compare. While transformed_ is set the data is no longer digits, so reading needs
 * a last squaring with startNext false.
 */
#include "platform/stress/StressFft.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "platform/stress/FaultHookAccess.h"
#include "platform/stress/StressLimits.h"

namespace stresskit {
namespace {

constexpr uint32_t kRowPadding = 8;  // doubles after each row: moves the next row by one cache line
// Longer transforms grow in rows instead: N = 2^20 has 2^19 points, stored as 512 rows of 1024.
constexpr uint32_t kMaxRowLength = 1024;

// cos and sin of -2 pi num / den, accurate to the last bit of a double.
void Twiddle(uint64_t num, uint64_t den, double* reIm) {
    // Whole turns are dropped in exact integer arithmetic, so a large product of indices costs no
    // precision in the angle.
    num %= den;
    const long double angle = -2.0L * 3.14159265358979323846264338327950288L * static_cast<long double>(num) /
                              static_cast<long double>(den);
    reIm[0] = static_cast<double>(std::cos(angle));
    reIm[1] = static_cast<double>(std::sin(angle));
}

// Splits n into an odd factor and a power of two: 320 returns 5 and stores 64.
uint32_t OddPart(uint32_t n, uint32_t* powerOfTwo) {
    uint32_t p2 = 1;
    while (n % 2 == 0 && n != 0) {
        n /= 2;
        p2 *= 2;
    }
    *powerOfTwo = p2;
    return n;
}

uint32_t BitReverse(uint32_t x, uint32_t bits) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < bits; ++i) {
        r = (r << 1) | ((x >> i) & 1);
    }
    return r;
}

// The row transform leaves frequency k2 at digit-reversed position pos; the last step transposes each
// group of sixteen, which swaps the two 2-bit fields at the bottom.
uint32_t SlotOfPosition(uint32_t pos) { return (pos & ~15u) | ((pos & 3u) << 2) | ((pos >> 2) & 3u); }

}  // namespace

// Accepts 1, 3, 5 or 7 times a power of two that is at least 128. 640 = 5 * 128 passes; 192 = 3 *
// 64 and 1152 = 9 * 128 do not. The factor 128 leaves 64 in the number of points, which gives
// Setup its shortest row of 16 and a factor of 4 for the columns.
bool StressFft::IsSupportedLength(uint32_t lengthWords) {
    if (lengthWords < 128 || lengthWords > (1u << 26)) {
        return false;
    }
    uint32_t p2 = 0;
    uint32_t odd = OddPart(lengthWords, &p2);
    return (odd == 1 || odd == 3 || odd == 5 || odd == 7) && p2 >= 128;
}

// Returns 0 for an unsupported length. Setup applies its own shape limits and does not consult
// this one.
uint32_t StressFft::MaxExponent(uint32_t lengthWords) {
    if (!IsSupportedLength(lengthWords)) {
        return 0;
    }
    return StressMaxExponent(lengthWords);
}

// Can be called again on a used object, since it releases the old tables first. On failure the
// object is left without kernels, and on success it holds the value 0 with shift 0.
FftSetupStatus StressFft::Setup(uint32_t exponent, uint32_t lengthWords, uint32_t workerIndex, bool genericOnly) {
    Release();
    // These bounds give every digit at least 2 and at most 31 bits: the quotient is the small
    // digit size, and big digits have one bit more.
    if (!IsSupportedLength(lengthWords) || exponent < 2 * lengthWords || exponent > 0x7fffffffu ||
        exponent / lengthWords > 30) {
        return FftSetupStatus::BadShape;
    }
    workerIndex_ = workerIndex;
    plan_ = FftPlan();
    plan_.exponent = exponent;
    plan_.length = lengthWords;
    plan_.points = lengthWords / 2;
    uint32_t p2 = 0;
    OddPart(plan_.points, &p2);
    // A quarter of the power of two goes to the row length, up to the maximum, and the rest, with
    // the odd factor, to the rows. N = 640 has 320 points, so p2 = 64, a row has 16 points and
    // there are 20 rows.
    plan_.cols = p2 / 4 < kMaxRowLength ? p2 / 4 : kMaxRowLength;
    plan_.rows = plan_.points / plan_.cols;
    plan_.rowStride = 2 * plan_.cols + kRowPadding;
    plan_.blocks = plan_.cols / (4 * kBlockGroups);
    // Splitting the column index in two keeps the six-step tables small: a row of 1024 points
    // needs 32 low and 32 high entries instead of 1024.
    plan_.lowTwiddles = plan_.cols >= 32 ? 32 : plan_.cols;
    plan_.highTwiddles = plan_.cols / plan_.lowTwiddles;
    plan_.smallBits = exponent / lengthWords;
    // For p = 521 and N = 128 the quotient is 4 and the remainder 9, so nine digits have 5 bits
    // and the other 119 have 4.
    plan_.bigLimit = exponent % lengthWords;
    plan_.lengthD = lengthWords;
    plan_.smallBase = std::ldexp(1.0, static_cast<int>(plan_.smallBits));
    plan_.bigBase = 2 * plan_.smallBase;
    plan_.smallInverse = 1 / plan_.smallBase;
    plan_.bigInverse = 1 / plan_.bigBase;

    const uint32_t R = plan_.rows, C = plan_.cols;
    bool ok = data_.Allocate(size_t(R) * plan_.rowStride) && scratchA_.Allocate(size_t(R) * kBlockDoubles) &&
              scratchB_.Allocate(size_t(R) * kBlockDoubles) && firstBlock_.Allocate(size_t(R) * kBlockDoubles) &&
              carries_.Allocate(R) &&
              rowTwA_.Allocate(2 * size_t(C)) && rowTwB_.Allocate(2 * size_t(C)) && BuildTables();
    // The buffer is taken here only if a hook is already installed; CallFaultHook allocates it for
    // one installed later.
    if (ok && CurrentFaultHook().hook) {
        ok = hookBuffer_.Allocate(lengthWords);
    }
    if (!ok) {
        Release();
        return FftSetupStatus::NoMemory;
    }
    work_ = FftWork();
    work_.data = data_.Get();
    work_.scratchA = scratchA_.Get();
    work_.scratchB = scratchB_.Get();
    work_.firstBlock = firstBlock_.Get();
    work_.carries = carries_.Get();
    work_.rowTwiddleA = rowTwA_.Get();
    work_.rowTwiddleB = rowTwB_.Get();
    kernels_ = &GenericKernels();
    if (!genericOnly && Avx2Kernels()) {
        kernels_ = Avx2Kernels();
    }
    // This comes last because it writes through work_.data and sums the digits with the weight
    // tables. It also resets shift_, transformed_ and inputSum_, which Release leaves alone.
    SetSmallValue(0, 0);
    return FftSetupStatus::Ok;
}

// The transform's stages and the number of twiddle doubles each side needs.
struct StressFft::Stages {
    // Only the first columnCount entries of this array, and the first rowCount of the row arrays,
    // are filled in.
    uint32_t columnRadix[kMaxColumnStages];
    int columnCount = 0;
    size_t columnTwiddles = 0;
    uint32_t rowRadix[kMaxRowStages];
    uint32_t rowDistance[kMaxRowStages];
    int rowCount = 0;
    size_t rowTwiddles = 0;
    uint32_t logC = 0;  // log2 of the row length
};

// The layout comes first because it gives the table sizes, and the tables are filled only once all
// of them are allocated. The plan's shape must already be set.
bool StressFft::BuildTables() {
    const Stages stages = LayOutStages();
    if (!AllocateTables(stages)) {
        return false;
    }
    BuildColumnTwiddles(stages);
    BuildRowTwiddles(stages);
    BuildWeights();
    BuildSixStepTwiddles();
    BuildSlotTables(stages.logC);
    PublishTables();
    return true;
}

StressFft::Stages StressFft::LayOutStages() const {
    const uint32_t R = plan_.rows, C = plan_.cols;
    Stages s;
    // Column stages: the odd radix first, then fours, then a two when needed.
    uint32_t p2 = 0;
    uint32_t odd = OddPart(R, &p2);
    if (odd > 1) {
        s.columnRadix[s.columnCount++] = odd;
    }
    while (p2 >= 4) {
        s.columnRadix[s.columnCount++] = 4;
        p2 /= 4;
    }
    if (p2 == 2) {
        s.columnRadix[s.columnCount++] = 2;
    }
    uint32_t before = 1;
    for (int i = 0; i < s.columnCount; ++i) {
        // A stage has one twiddle of two doubles for each f below before and each t from 1 to
        // radix - 1. For 20 rows the stages are 5 and 4, needing 8 + 30 doubles.
        // BuildColumnTwiddles must write exactly this many.
        s.columnTwiddles += 2 * size_t(before) * (s.columnRadix[i] - 1);
        before *= s.columnRadix[i];
    }
    // Row stages: a two first when log2 C is odd, then fours down to distance 4.
    while ((1u << s.logC) < C) {
        ++s.logC;
    }
    uint32_t span = C;
    // A row of 32 points has log2 = 5, so a radix-2 stage at distance 16 comes first and leaves a
    // span of 16, which one radix-4 stage at distance 4 completes down to 4.
    if (s.logC % 2 == 1) {
        s.rowRadix[s.rowCount] = 2;
        s.rowDistance[s.rowCount++] = C / 2;
        s.rowTwiddles += 2 * size_t(C / 2);
        span = C / 2;
    }
    // A span of 4 gets no stage entry, because the distances in the table are multiples of the
    // four-point block.
    while (span > 4) {
        s.rowRadix[s.rowCount] = 4;
        s.rowDistance[s.rowCount++] = span / 4;
        s.rowTwiddles += 6 * size_t(span / 4);
        span /= 4;
    }
    return s;
}

bool StressFft::AllocateTables(const Stages& stages) {
    const uint32_t R = plan_.rows, C = plan_.cols;
    // The col arrays hold 4 * C values because each keeps its 2 * C entries twice, in digit order
    // and in block layout. The first failed allocation stops the chain; Setup then releases what
    // was obtained.
    return columnTwiddles_.Allocate(stages.columnTwiddles + 2) && rowTwiddles_.Allocate(stages.rowTwiddles + 8) &&
           rowFrac_.Allocate(R) && rowWeight_.Allocate(R) && rowInverse_.Allocate(R) &&
           colFrac_.Allocate(4 * size_t(C)) && colWeight_.Allocate(4 * size_t(C)) &&
           colInverse_.Allocate(4 * size_t(C)) && sixLow_.Allocate(2 * size_t(R) * plan_.lowTwiddles) &&
           sixHigh_.Allocate(2 * size_t(R) * plan_.highTwiddles) && squareRow_.Allocate(2 * size_t(R)) &&
           squareSlot_.Allocate(2 * size_t(C)) && slotFrequency_.Allocate(C) && frequencySlot_.Allocate(C);
}

void StressFft::BuildColumnTwiddles(const Stages& stages) {
    const uint32_t R = plan_.rows;
    double* tw = columnTwiddles_.Get();
    uint32_t before = 1;
    plan_.columnStageCount = stages.columnCount;
    for (int i = 0; i < stages.columnCount; ++i) {
        const uint32_t radix = stages.columnRadix[i];
        ColumnStage& stage = plan_.columnStages[i];
        stage.radix = radix;
        stage.before = before;
        stage.span = R / (before * radix);
        stage.twiddles = tw;
        // The order, f outside and t inside, is the order in which the stage's twiddles are laid
        // out in memory. In the first stage before is 1, so f is 0 and its twiddles are all 1.
        for (uint32_t f = 0; f < before; ++f) {
            for (uint32_t t = 1; t < radix; ++t) {
                Twiddle(uint64_t(t) * f, uint64_t(before) * radix, tw);
                tw += 2;
            }
        }
        before *= radix;
    }
}

void StressFft::BuildRowTwiddles(const Stages& stages) {
    double* rt = rowTwiddles_.Get();
    plan_.rowStageCount = stages.rowCount;
    for (int i = 0; i < stages.rowCount; ++i) {
        RowStage& stage = plan_.rowStages[i];
        const uint32_t d = stages.rowDistance[i];
        stage.radix = stages.rowRadix[i];
        stage.distance = d;
        stage.twiddles = rt;
        const uint32_t den = stages.rowRadix[i] * d;
        // Four neighbouring j share one vector, so each multiplier m takes eight doubles: four
        // real parts, then four imaginary parts. A radix-4 stage at distance 4 fills 24 doubles,
        // as LayOutStages counted.
        for (uint32_t j = 0; j < d; j += 4) {
            for (uint32_t m = 1; m < stages.rowRadix[i]; ++m) {
                for (uint32_t lane = 0; lane < 4; ++lane) {
                    double w[2];
                    Twiddle(uint64_t(m) * (j + lane), den, w);
                    rt[lane] = w[0];
                    rt[4 + lane] = w[1];
                }
                rt += 8;
            }
        }
    }
}

// The digits' weights 2^(frac / N) and their inverses, by row and by column (also in block layout).
void StressFft::BuildWeights() {
    const uint32_t R = plan_.rows, C = plan_.cols, M = plan_.points, N = plan_.length, p = plan_.exponent;
    for (uint32_t n1 = 0; n1 < R; ++n1) {
        uint64_t num = (uint64_t(p) * 2 * C % N) * n1 % N;
        // The outer remainder turns N into 0 when num is 0, keeping the numerator in 0..N-1. For p
        // = 521 and N = 128 with rows of 16 points, row 1 has num = 32 and frac = 96.
        double frac = static_cast<double>((N - num) % N);
        rowFrac_[n1] = frac;
        rowWeight_[n1] = static_cast<double>(std::exp2(static_cast<long double>(frac) / N));
        rowInverse_[n1] = static_cast<double>(1.0L / std::exp2(static_cast<long double>(frac) / N));
    }
    for (uint32_t t = 0; t < 2 * C; ++t) {
        uint64_t num = uint64_t(p) * t % N;
        double frac = static_cast<double>((N - num) % N);
        long double weight = std::exp2(static_cast<long double>(frac) / N);
        colFrac_[t] = frac;
        colWeight_[t] = static_cast<double>(weight);
        // The division by M sits in the column inverses alone, so that the product of a row and a
        // column inverse applies it once.
        colInverse_[t] = static_cast<double>(1.0L / (weight * M));
        // The same values in block layout: digit t = 8b + 2c + e sits at 8b + c + 4e.
        size_t block = 2 * size_t(C) + 8 * (t / 8) + (t % 8) / 2 + 4 * (t % 2);
        colFrac_[block] = colFrac_[t];
        colWeight_[block] = colWeight_[t];
        colInverse_[block] = colInverse_[t];
    }
}

// The twiddles between the column and the row transforms, and the squaring's per-row twiddles.
void StressFft::BuildSixStepTwiddles() {
    const uint32_t R = plan_.rows, M = plan_.points;
    for (uint32_t k1 = 0; k1 < R; ++k1) {
        double* low = sixLow_.Get() + 2 * size_t(k1) * plan_.lowTwiddles;
        for (uint32_t l = 0; l < plan_.lowTwiddles; ++l) {
            double w[2];
            Twiddle(uint64_t(k1) * l, M, w);
            // The low table is in block layout while the high one below keeps plain (re, im)
            // pairs. With 32 low entries, column 70 is h = 2 and l = 6, whose low factor lies at
            // low[10] and low[14]; the twiddle is the product of both factors.
            low[8 * (l / 4) + l % 4] = w[0];
            low[8 * (l / 4) + 4 + l % 4] = w[1];
        }
        double* high = sixHigh_.Get() + 2 * size_t(k1) * plan_.highTwiddles;
        for (uint32_t h = 0; h < plan_.highTwiddles; ++h) {
            Twiddle(uint64_t(k1) * h * plan_.lowTwiddles, M, high + 2 * h);
        }
        Twiddle(k1, M, squareRow_.Get() + 2 * size_t(k1));
    }
}

// Where each frequency of a row lands after the row transform, both ways, and the squaring's per-slot
// twiddles.
void StressFft::BuildSlotTables(uint32_t logC) {
    const uint32_t C = plan_.cols;
    for (uint32_t pos = 0; pos < C; ++pos) {
        // In a row of 16 points, position 1 holds frequency 8 and ends up in slot 4. The two
        // tables are inverses of each other, and the twiddle of slot 4 has its parts at indices 8
        // and 12.
        uint32_t k2 = BitReverse(pos, logC);
        uint32_t s = SlotOfPosition(pos);
        slotFrequency_[s] = k2;
        frequencySlot_[k2] = s;
        double w[2];
        Twiddle(k2, C, w);
        squareSlot_[8 * (s / 4) + s % 4] = w[0];
        squareSlot_[8 * (s / 4) + 4 + s % 4] = w[1];
    }
}

// The plan only borrows these pointers from the arrays, so they stay valid until Release or the
// next Setup.
void StressFft::PublishTables() {
    plan_.rowFrac = rowFrac_.Get();
    plan_.rowWeight = rowWeight_.Get();
    plan_.rowInverse = rowInverse_.Get();
    plan_.colFrac = colFrac_.Get();
    plan_.colWeight = colWeight_.Get();
    plan_.colInverse = colInverse_.Get();
    plan_.sixStepLow = sixLow_.Get();
    plan_.sixStepHigh = sixHigh_.Get();
    plan_.squareRow = squareRow_.Get();
    plan_.squareSlot = squareSlot_.Get();
    plan_.slotFrequency = slotFrequency_.Get();
    plan_.frequencySlot = frequencySlot_.Get();
}

// Clearing kernels_ marks the object as not set up: DigitSlot returns null, reads return false and
// SquareAndAdd reports nonFinite.
void StressFft::Release() {
    for (AlignedArray<double>* a :
         {&data_, &scratchA_, &scratchB_, &firstBlock_, &carries_, &rowTwA_, &rowTwB_, &columnTwiddles_, &rowTwiddles_,
          &rowFrac_, &rowWeight_, &rowInverse_, &colFrac_, &colWeight_, &colInverse_, &sixLow_, &sixHigh_,
          &squareRow_, &squareSlot_, &hookBuffer_}) {
        a->Free();
    }
    slotFrequency_.Free();
    frequencySlot_.Free();
    kernels_ = nullptr;
    plan_ = FftPlan();
    work_ = FftWork();
}

// Index in data of digit n, where digits 2j and 2j + 1 are the real and imaginary part of point j.
// With 16 columns and a stride of 40, digit 45 is the imaginary part of point 22, in row 1 and
// column 6: 40 + 8 + 2 + 4 = 54.
size_t StressFft::DigitOffset(uint32_t n) const {
    const uint32_t j = n / 2, e = n % 2;
    const uint32_t n1 = j / plan_.cols, n2 = j % plan_.cols;
    return size_t(n1) * plan_.rowStride + 8 * size_t(n2 / 4) + n2 % 4 + 4 * e;
}

// First bit of digit n, p * n / N rounded up. With p = 521 and N = 128, digits 0, 1 and 2 start at
// bits 0, 5 and 9; n = N gives p, so the size of the last digit also comes out as a difference.
uint64_t StressFft::BitPosition(uint64_t n) const {
    return (uint64_t(plan_.exponent) * n + plan_.length - 1) / plan_.length;
}

// Returns the n with BitPosition(n) <= bit < BitPosition(n + 1), for a bit below p. With p = 521
// and N = 128, bit 8 gives 1024 / 521 = 1, and digit 1 covers bits 5 to 8.
uint32_t StressFft::DigitHoldingBit(uint64_t bit) const {
    uint32_t n = static_cast<uint32_t>(bit * plan_.length / plan_.exponent);
    while (n + 1 < plan_.length && BitPosition(n + 1) <= bit) {
        ++n;
    }
    while (n > 0 && BitPosition(n) > bit) {
        --n;
    }
    return n;
}

double StressFft::DigitWeight(uint32_t n) const {
    const uint32_t j = n / 2;
    const uint32_t n1 = j / plan_.cols, t = 2 * (j % plan_.cols) + n % 2;
    // Both numerators are below N, but their sum may pass it, and the product of the weights is
    // then twice too large. For digit 33 with p = 521, N = 128 and 16 columns, 96 + 119 = 215
    // stands for 87, so the product is halved.
    double f = plan_.rowFrac[n1] + plan_.colFrac[t];
    return plan_.rowWeight[n1] * plan_.colWeight[t] * (f >= plan_.lengthD ? 0.5 : 1.0);
}

double StressFft::DigitSum() const {
    double sum = 0;
    for (uint32_t n = 0; n < plan_.length; ++n) {
        sum += work_.data[DigitOffset(n)] * DigitWeight(n);
    }
    return sum;
}

// The pointer leads into the live data. Changing a digit through it does not update inputSum_, so
// the next read or squaring compares the changed digits with the old sum.
double* StressFft::DigitSlot(uint32_t n) {
    if (!kernels_ || transformed_ || n >= plan_.length) {
        return nullptr;
    }
    return work_.data + DigitOffset(n);
}

namespace {

// p-bit integers modulo 2^p - 1 as little-endian 64-bit words.
struct ModBits {
    // Works on the caller's words in place. Fold needs the word holding bit p to exist, which is
    // why its callers allocate p / 64 + 2 words.
    uint32_t p;
    std::vector<uint64_t>& w;

    bool Bit(uint64_t i) const { return (w[i / 64] >> (i % 64)) & 1; }

    // Folds everything at bit p and above (less than 2^64 of it) back to bit 0, as 2^p = 1.
    void Fold() {
        // Adding the high part can carry past bit p again, so this repeats until nothing is left
        // above.
        for (;;) {
            uint64_t high = 0;
            for (uint32_t i = 0; i < 64 && uint64_t(p) + i < 64 * uint64_t(w.size()); ++i) {
                if (Bit(uint64_t(p) + i)) {
                    high |= uint64_t(1) << i;
                }
            }
            // For p = 521 this is word 8, of which the low 9 bits are kept. If p is a multiple of
            // 64 the mask is 0, as the whole word lies above the value.
            const size_t top = p / 64;
            w[top] &= (uint64_t(1) << (p % 64)) - 1;
            for (size_t i = top + 1; i < w.size(); ++i) {
                w[i] = 0;
            }
            if (high == 0) {
                return;
            }
            AddAt0(high);
        }
    }
    void AddAt0(uint64_t v) {
        for (size_t i = 0; i < w.size() && v; ++i) {
            uint64_t before = w[i];
            w[i] += v;
            // An unsigned sum smaller than the old word has wrapped, which leaves a carry of 1 for
            // the next word.
            v = w[i] < before ? 1 : 0;
        }
    }
    // value - v: the complement of the p bits is -value, so complement, add v, complement again.
    void SubtractAt0(uint64_t v) {
        for (uint32_t i = 0; i < p; ++i) {
            w[i / 64] ^= uint64_t(1) << (i % 64);
        }
        AddAt0(v);
        Fold();
        for (uint32_t i = 0; i < p; ++i) {
            w[i / 64] ^= uint64_t(1) << (i % 64);
        }
    }
    // Zero has two forms in p folded bits, all clear and all set; this leaves one, so that equal
    // residues have equal bits.
    void Canonical() {
        for (uint32_t i = 0; i < p; ++i) {
            if (!Bit(i)) {
                return;
            }
        }
        std::fill(w.begin(), w.end(), 0);  // 2^p - 1 is 0
    }
};

}  // namespace

// Turns the signed digits into the p bits of the stored value, still rotated by shift_. It fails
// while the data is transformed, when a digit is not a whole number of moderate size, or when the
// weighted sum has moved away from inputSum_. In the last two cases bits has already been
// overwritten.
bool StressFft::DigitsToBits(std::vector<uint64_t>* bits) const {
    if (!kernels_ || transformed_) {
        return false;
    }
    const uint32_t p = plan_.exponent;
    bits->assign(p / 64 + 2, 0);
    ModBits mb{p, *bits};
    int64_t carry = 0;
    double sum = 0;
    for (uint32_t n = 0; n < plan_.length; ++n) {
        const double d = work_.data[DigitOffset(n)];
        // Below this bound a double still represents every integer exactly, so the conversion to
        // int64_t loses nothing.
        if (!std::isfinite(d) || d != std::nearbyint(d) || std::fabs(d) > 9.0e15) {
            return false;
        }
        sum += d * DigitWeight(n);
        const uint64_t pos = BitPosition(n);
        const uint32_t size = static_cast<uint32_t>(BitPosition(n + 1) - pos);
        const int64_t t = static_cast<int64_t>(d) + carry;
        // The mask gives a non-negative field even for a negative t, and the borrow moves on as a
        // negative carry. With 5 bits, t = -3 leaves 29 and a carry of -1.
        const int64_t low = t & ((int64_t(1) << size) - 1);
        carry = (t - low) / (int64_t(1) << size);
        uint64_t v = static_cast<uint64_t>(low);
        (*bits)[pos / 64] |= v << (pos % 64);
        // A field that crosses a word boundary puts its upper bits into the next word.
        if (pos % 64 + size > 64) {
            (*bits)[pos / 64 + 1] |= v >> (64 - pos % 64);
        }
    }
    // A carry out of the top digit is worth 2^p = 1, so it returns at bit 0. A positive one is
    // added before the fold; a negative one waits, as SubtractAt0 needs a folded value.
    if (carry > 0) {
        mb.AddAt0(static_cast<uint64_t>(carry));
    }
    mb.Fold();
    if (carry < 0) {
        mb.SubtractAt0(static_cast<uint64_t>(-carry));
    }
    mb.Canonical();
    // The digits must still be the ones the last carry (or SetValue) wrote.
    return std::fabs(sum - inputSum_) <= 0.5;
}

// Undoes the rotation by taking bit i from position i + shift_ modulo p. The bits are first
// collected in a local vector, so the caller's stays unchanged on failure.
bool StressFft::ReadValue(std::vector<uint64_t>* bits) const {
    std::vector<uint64_t> shifted;
    if (!DigitsToBits(&shifted)) {
        return false;
    }
    const uint32_t p = plan_.exponent;
    bits->assign((p + 63) / 64, 0);
    ModBits mb{p, shifted};
    for (uint32_t i = 0; i < p; ++i) {
        uint64_t from = (uint64_t(i) + shift_) % p;
        if (mb.Bit(from)) {
            (*bits)[i / 64] |= uint64_t(1) << (i % 64);
        }
    }
    return true;
}

// Reads the low 64 bits of the unrotated value; the check still covers all the digits, and the
// output is written only on success.
bool StressFft::ReadResidue(uint64_t* residue) const {
    std::vector<uint64_t> shifted;
    if (!DigitsToBits(&shifted)) {
        return false;
    }
    const uint32_t p = plan_.exponent;
    ModBits mb{p, shifted};
    uint64_t r = 0;
    for (uint32_t i = 0; i < 64 && i < p; ++i) {
        if (mb.Bit((uint64_t(i) + shift_) % p)) {
            r |= uint64_t(1) << i;
        }
    }
    *residue = r;
    return true;
}

void StressFft::BitsToDigits(const std::vector<uint64_t>& bits) {
    const uint32_t p = plan_.exponent;
    std::vector<uint64_t> src = bits;
    // Shorter input is padded with zeros, giving Fold the words it looks at above bit p.
    src.resize(p / 64 + 2, 0);
    ModBits in{p, src};
    in.Fold();
    // Rotate left by the shift: bit i of the stored value is bit (i - shift) of the value.
    std::vector<uint64_t> rotated(p / 64 + 2, 0);
    for (uint32_t i = 0; i < p; ++i) {
        uint64_t from = (uint64_t(i) + p - shift_) % p;
        if (in.Bit(from)) {
            rotated[i / 64] |= uint64_t(1) << (i % 64);
        }
    }
    ModBits mb{p, rotated};
    int64_t carry = 0;
    for (uint32_t n = 0; n < plan_.length; ++n) {
        const uint64_t pos = BitPosition(n);
        const uint32_t size = static_cast<uint32_t>(BitPosition(n + 1) - pos);
        uint64_t field = 0;
        for (uint32_t b = 0; b < size; ++b) {
            if (mb.Bit(pos + b)) {
                field |= uint64_t(1) << b;
            }
        }
        int64_t v = static_cast<int64_t>(field) + carry;
        carry = 0;
        // Balanced digits are smaller in magnitude, which keeps the rounding errors of the
        // transform down. With 5 bits, 20 becomes -12 and carries 1 into the next digit.
        if (v >= (int64_t(1) << (size - 1))) {  // balanced: [-B/2, B/2)
            v -= int64_t(1) << size;
            carry = 1;
        }
        work_.data[DigitOffset(n)] = static_cast<double>(v);
    }
    // The carry out of the top digit is worth 2^p = 1: it joins digit 0.
    work_.data[DigitOffset(0)] += static_cast<double>(carry);
    transformed_ = false;
    inputSum_ = DigitSum();
}

void StressFft::SetValue(const std::vector<uint64_t>& bits, uint32_t shift) {
    // The shift must be stored before the digits are made, because BitsToDigits rotates by it.
    shift_ = shift % plan_.exponent;
    BitsToDigits(bits);
}

void StressFft::SetSmallValue(uint64_t value, uint32_t shift) {
    const uint32_t p = plan_.exponent;
    if (p <= 64) {
        SetValue(std::vector<uint64_t>{value}, shift);
        return;
    }
    // Each set bit of the value goes into the digit that holds its shifted position; the digits stay
    // within their bit size, which is all the squaring needs of a starting value.
    for (uint32_t n1 = 0; n1 < plan_.rows; ++n1) {
        // Clears the padding along with the digits, as the range runs over the full stride.
        std::fill(work_.data + size_t(n1) * plan_.rowStride, work_.data + size_t(n1 + 1) * plan_.rowStride, 0.0);
    }
    shift_ = shift % p;
    for (uint32_t i = 0; i < 64; ++i) {
        if (!((value >> i) & 1)) {
            continue;
        }
        const uint64_t bit = (uint64_t(shift_) + i) % p;
        const uint32_t n = DigitHoldingBit(bit);
        // The power is relative to the digit's first bit. With p = 521, N = 128 and a shift of 3,
        // the value 4 has its bit at 5, the start of digit 1, which becomes 1.
        work_.data[DigitOffset(n)] += std::ldexp(1.0, static_cast<int>(bit - BitPosition(n)));
    }
    transformed_ = false;
    inputSum_ = DigitSum();
}

// Copies the transform out, lets the hook change it and copies it back. It belongs between
// forwardRows and squareInverseRows, while the transform is complete and not yet squared.
void StressFft::CallFaultHook() {
    // The binding is a copy, so the hook runs without the lock held. It is read again here and may
    // have been removed since the caller looked.
    const FaultHookBinding binding = CurrentFaultHook();
    if (!binding.hook) {
        return;
    }
    // Without a buffer the hook is skipped and the squaring goes on with unchanged data.
    if (!hookBuffer_.Get() && !hookBuffer_.Allocate(plan_.length)) {
        return;
    }
    // The hook sees the transform as N doubles: (re, im) of each point, row by row.
    double* out = hookBuffer_.Get();
    for (uint32_t n1 = 0; n1 < plan_.rows; ++n1) {
        const double* row = work_.data + size_t(n1) * plan_.rowStride;
        for (uint32_t j = 0; j < plan_.cols; ++j, out += 2) {
            out[0] = row[8 * (j / 4) + j % 4];
            out[1] = row[8 * (j / 4) + 4 + j % 4];
        }
    }
    binding.hook(binding.context, workerIndex_, hookBuffer_.Get(), plan_.length);
    const double* in = hookBuffer_.Get();
    for (uint32_t n1 = 0; n1 < plan_.rows; ++n1) {
        double* row = work_.data + size_t(n1) * plan_.rowStride;
        for (uint32_t j = 0; j < plan_.cols; ++j, in += 2) {
            row[8 * (j / 4) + j % 4] = in[0];
            row[8 * (j / 4) + 4 + j % 4] = in[1];
        }
    }
}

// Replaces the stored value x by x^2 + addend modulo 2^p - 1 and reports what the checks found.
// With startNext the data is left weighted and column-transformed, which saves the next call its
// first step but blocks reads until a call without it.
SquareResult StressFft::SquareAndAdd(int32_t addend, bool startNext) {
    SquareResult result;
    if (!kernels_) {
        result.nonFinite = true;
        return result;
    }
    const uint32_t p = plan_.exponent;
    if (!transformed_) {
        // The digits must be the ones the last carry wrote; the recomputed sum says so.
        const double sum = kernels_->forwardColumns(plan_, work_);
        if (std::fabs(sum - inputSum_) > 0.5) {
            result.sumMismatch = true;
        }
        if (!std::isfinite(sum)) {
            result.nonFinite = true;
        }
    }
    // The hook needs the whole transform at once, so the row work is split in two; otherwise the
    // fused version handles each row pair in one visit.
    if (CurrentFaultHook().hook) {
        kernels_->forwardRows(plan_, work_);
        CallFaultHook();
        kernels_->squareInverseRows(plan_, work_);
    } else {
        kernels_->squareRows(plan_, work_);
    }

    // Squaring x * 2^s gives x^2 * 2^(2s), so the shift doubles: with p = 521, 300 becomes 79.
    // This must precede the lookup below, as the addend has to land at the new shift.
    shift_ = static_cast<uint32_t>((uint64_t(shift_) * 2) % p);
    work_.inject = false;
    if (addend != 0) {
        // addend * 2^shift: find the digit holding bit `shift` and add addend times its place value.
        const uint64_t bit = shift_;
        const uint32_t n = DigitHoldingBit(bit);
        const uint32_t j = n / 2;
        work_.inject = true;
        work_.injectRow = j / plan_.cols;
        work_.injectDigit = 2 * (j % plan_.cols) + n % 2;
        // With p = 521, N = 128 and a new shift of 7, an addend of -2 goes into digit 1, which
        // starts at bit 5, as -2 * 4 = -8.
        work_.injectValue = std::ldexp(static_cast<double>(addend), static_cast<int>(bit - BitPosition(n)));
    }
    SquareSignals signals;
    kernels_->carryColumns(plan_, work_, startNext, signals);
    work_.inject = false;

    // The outputs of a cyclic convolution add up to the square of the sum of its inputs, so
    // inputSum_ must still be the sum from before this squaring.
    const double expected = inputSum_ * inputSum_;
    // The allowance is 2 per digit, 256 for N = 128, plus a share relative to the size of the sums
    // for floating-point error.
    const double tolerance = 2.0 * plan_.length + 1e-12 * (std::fabs(signals.sumOut) + expected);
    // Written as a negated comparison so that a NaN also counts as a mismatch.
    if (!(std::fabs(signals.sumOut - expected) <= tolerance)) {
        result.sumMismatch = true;
    }
    if (!signals.finite || !std::isfinite(expected)) {
        result.nonFinite = true;
    }
    result.maxRoundoff = signals.maxRoundoff;
    // The sum of the new digits becomes the reference for the next squaring or read.
    inputSum_ = signals.sumIn;
    transformed_ = startNext;
    return result;
}

}  // namespace stresskit
