// The shape and the tables of one squaring transform modulo 2^p - 1 (an irrational-base discrete weighted
// transform of N real words, computed as a complex transform of M = N / 2 points).
//
// The M points are an R x C matrix (row n1, column n2; point j = C * n1 + n2), stored row by row with a
// little padding after each row so that a column's points do not all fall into one cache set. Inside a
// row, every four consecutive points form a block of eight doubles: four real parts, then four imaginary
// parts, so that a vector register holds one part of four points.
//
// One squaring makes two passes over memory:
//   rows pass     : per row pair (k1, R - k1): six-step twiddle, forward row transform (length C, output in
//                   a fixed digit-reversed order), the real-data squaring, inverse row transform, twiddle;
//   columns pass  : per block of eight columns: inverse column transform (length R, self-sorting, mixed
//                   radix 2/3/4/5/7), unweighting, rounding, carry; then (unless it is the last squaring)
//                   weighting and the forward column transform of the next squaring.
// The carry runs along each row's digits from column block to column block; the carry out of the last
// block goes into the first block of the next row, and that first block is finished last.
#ifndef TARNWICK_PLATFORM_STRESS_FFTPLAN_H
#define TARNWICK_PLATFORM_STRESS_FFTPLAN_H

#include <cstddef>
#include <cstdint>
#include <new>

namespace stresskit {

// An owning 64-byte aligned array that reports allocation failure instead of throwing.
template <typename T>
class AlignedArray {
public:
    AlignedArray() = default;
    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;
    ~AlignedArray() { Free(); }

    bool Allocate(size_t count) {
        Free();
        raw_ = new (std::nothrow) unsigned char[count * sizeof(T) + 64];
        if (!raw_) {
            return false;
        }
        uintptr_t address = reinterpret_cast<uintptr_t>(raw_);
        ptr_ = reinterpret_cast<T*>((address + 63) & ~static_cast<uintptr_t>(63));
        for (size_t i = 0; i < count; ++i) {
            new (ptr_ + i) T();
        }
        count_ = count;
        return true;
    }
    void Free() {
        delete[] raw_;
        raw_ = nullptr;
        ptr_ = nullptr;
        count_ = 0;
    }
    T* Get() const { return ptr_; }
    size_t Count() const { return count_; }
    T& operator[](size_t i) const { return ptr_[i]; }

private:
    unsigned char* raw_ = nullptr;
    T* ptr_ = nullptr;
    size_t count_ = 0;
};

// One stage of the self-sorting column transform.
struct ColumnStage {
    uint32_t radix = 0;     // 2, 3, 4, 5 or 7
    uint32_t before = 0;    // L: product of the radices of the earlier stages
    uint32_t span = 0;      // r' = R / (L * radix)
    const double* twiddles = nullptr;   // (re, im) of W_{L*radix}^{t*f}, f < L, t = 1..radix-1
};

// One stage of the in-place row transform (distance d between the butterfly's inputs).
struct RowStage {
    uint32_t radix = 0;     // 2 or 4
    uint32_t distance = 0;  // a multiple of 4
    const double* twiddles = nullptr;   // per block of four j: radix-1 complex vectors (re[4], im[4])
};

// A column block: two groups of four columns (two cache lines of a row), so that each visit of a row's
// far-away memory brings in more than one line.
constexpr uint32_t kBlockGroups = 2;
constexpr uint32_t kBlockDoubles = 8 * kBlockGroups;

constexpr int kMaxColumnStages = 16;
constexpr int kMaxRowStages = 8;

struct FftPlan {
    uint32_t exponent = 0;   // p
    uint32_t length = 0;     // N real words (digits)
    uint32_t points = 0;     // M = N / 2
    uint32_t rows = 0;       // R
    uint32_t cols = 0;       // C, a power of two >= 16
    uint32_t rowStride = 0;  // doubles from one row to the next (2 * C + padding)
    uint32_t blocks = 0;     // C / 8 column blocks
    uint32_t lowTwiddles = 0;   // entries per row of the six-step low table
    uint32_t highTwiddles = 0;  // entries per row of the six-step high table

    // Digit sizes: digit n has smallBits + 1 bits when its weight numerator is below bigLimit.
    uint32_t smallBits = 0;
    double bigLimit = 0;
    double lengthD = 0;
    double smallBase = 0, bigBase = 0, smallInverse = 0, bigInverse = 0;

    int columnStageCount = 0;
    ColumnStage columnStages[kMaxColumnStages];
    int rowStageCount = 0;
    RowStage rowStages[kMaxRowStages];

    // Per row n1: weight numerator (-p * 2C * n1 mod N), weight 2^(num/N), its inverse.
    const double* rowFrac = nullptr;
    const double* rowWeight = nullptr;
    const double* rowInverse = nullptr;
    // Per digit position t < 2C inside a row: numerator (-p * t mod N), weight, inverse / M; each array
    // holds the 2C values in digit order, then the same 2C values again in block layout.
    const double* colFrac = nullptr;
    const double* colWeight = nullptr;
    const double* colInverse = nullptr;

    // Six-step twiddles W_M^(k1 * n2), n2 = h * low + l: per row k1, low[l] and high[h] as (re, im).
    const double* sixStepLow = nullptr;
    const double* sixStepHigh = nullptr;
    // Squaring: per row k1 W_M^k1 as (re, im); per storage slot s in a row W_C^(k2(s)) in block layout.
    const double* squareRow = nullptr;
    const double* squareSlot = nullptr;
    // Storage slot -> frequency k2 inside a row, for the rows whose bins pair inside themselves.
    const uint32_t* slotFrequency = nullptr;
    const uint32_t* frequencySlot = nullptr;
};

// What one squaring measured.
struct SquareSignals {
    double maxRoundoff = 0;  // largest distance of an output from the nearest integer
    double sumOut = 0;       // sum of the convolution's outputs (unscaled)
    double sumIn = 0;        // weighted sum of the new digits
    bool finite = true;
};

// Per-worker buffers and the value that lives in them.
struct FftWork {
    double* data = nullptr;       // rows * rowStride
    double* scratchA = nullptr;   // rows * kBlockDoubles
    double* scratchB = nullptr;   // rows * kBlockDoubles
    double* firstBlock = nullptr; // rows * kBlockDoubles: the digits of column block 0, finished last
    double* carries = nullptr;    // rows
    double* rowTwiddleA = nullptr;  // 2 * cols: the six-step twiddles of one row, block layout
    double* rowTwiddleB = nullptr;

    // A value added to one digit of the next carry pass (the Lucas-Lehmer "- 2"): digit position t
    // inside row `injectRow`, in units of that digit.
    bool inject = false;
    uint32_t injectRow = 0;
    uint32_t injectDigit = 0;
    double injectValue = 0;
};

// The arithmetic of one instruction set; chosen once per process by the processor's features.
struct FftKernels {
    const char* name;
    // Digits (in data) -> weighted, column-transformed data. Returns the weighted input sum.
    double (*forwardColumns)(const FftPlan& plan, FftWork& work);
    // Forward row transforms of every row (used when a fault hook must see the whole transform).
    void (*forwardRows)(const FftPlan& plan, FftWork& work);
    // Squaring and inverse row transforms of every row, after forwardRows.
    void (*squareInverseRows)(const FftPlan& plan, FftWork& work);
    // forwardRows and squareInverseRows fused per row pair.
    void (*squareRows)(const FftPlan& plan, FftWork& work);
    // Inverse column transform, carry; with forwardNext the result goes on into the next squaring's
    // forward column transform, else it stays as digits in data.
    void (*carryColumns)(const FftPlan& plan, FftWork& work, bool forwardNext, SquareSignals& signals);
};

const FftKernels& GenericKernels();
const FftKernels* Avx2Kernels();  // null when the build or the processor lacks AVX2 and FMA

}  // namespace stresskit

#endif
