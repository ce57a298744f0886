// Time per squaring of the stress kit at 128K, 256K, 512K and 1024K words on one thread (with the best
// arithmetic for this processor and with SSE2 alone), beside GMP squaring plus reduction modulo 2^p - 1
// for the same p where GMP is built in, and the sustained rate with one worker per core; in the Windows tree
// also how long the program's stop of a running torture test takes. Prints; never judges.
//
//   stress_bench [seconds per measurement, default 1]
//   stress_bench --table     runs every residue-table row at its length (one row per core at a time) and
//                            prints whether the kit's residue matches the committed one, and how long it took
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/stress/ResidueTable.h"
#include "platform/stress/StressFft.h"

#ifdef TARNWICK_BENCH_GMP
#include <gmp.h>
#endif
#ifdef _WIN32
#include "engine/stress/StressLaunch.h"
#endif

using stresskit::FftSetupStatus;
using stresskit::StressFft;

namespace {

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds per Lucas-Lehmer squaring, measured over about `budget` seconds after a warm-up.
double KitMs(uint32_t p, uint32_t n, bool generic, double budget, const char** kernel, double* roundoff) {
    StressFft fft;
    if (fft.Setup(p, n, 0, generic) != FftSetupStatus::Ok) {
        return -1;
    }
    *kernel = fft.KernelName();
    fft.SetSmallValue(4, p / 3);
    // The value reaches full size after about log2(p) squarings.
    for (int i = 0; i < 32; ++i) {
        fft.SquareAndAdd(-2, true);
    }
    double worst = 0;
    int count = 0;
    const double start = Seconds();
    double now = start;
    while (count < 5 || now - start < budget) {
        worst = std::max(worst, fft.SquareAndAdd(-2, true).maxRoundoff);
        ++count;
        now = Seconds();
    }
    *roundoff = worst;
    return 1000.0 * (now - start) / count;
}

#ifdef TARNWICK_BENCH_GMP
double GmpMs(uint32_t p, double budget) {
    mpz_t s, m, high;
    mpz_inits(s, m, high, nullptr);
    mpz_set_ui(m, 1);
    mpz_mul_2exp(m, m, p);
    mpz_sub_ui(m, m, 1);
    gmp_randstate_t rs;
    gmp_randinit_default(rs);
    mpz_urandomm(s, rs, m);
    int count = 0;
    const double start = Seconds();
    double now = start;
    while (count < 3 || now - start < budget) {
        mpz_mul(s, s, s);
        mpz_sub_ui(s, s, 2);
        mpz_tdiv_q_2exp(high, s, p);
        mpz_tdiv_r_2exp(s, s, p);
        mpz_add(s, s, high);
        if (mpz_cmp(s, m) >= 0) {
            mpz_sub(s, s, m);
        }
        ++count;
        now = Seconds();
    }
    gmp_randclear(rs);
    mpz_clears(s, m, high, nullptr);
    return 1000.0 * (now - start) / count;
}
#endif

// The shortest transform length of the torture list that may test exponent p.
uint32_t LengthForRow(uint32_t p) {
    const uint32_t lengthsK[] = {8,  10, 12,  14,  16,  20,  24,  28,  32,  40,  48,  56,  64,  80,  96,
                                 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024};
    for (uint32_t k : lengthsK) {
        if (p <= StressFft::MaxExponent(k * 1024) && p / (k * 1024) > 9) {
            return k * 1024;
        }
    }
    return 0;
}

void CheckTable() {
    size_t count = 0;
    const StressResidueRow* table = StressResidueTable(2000, &count);
    std::atomic<size_t> next{0};
    std::mutex printLock;
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w) {
        threads.emplace_back([&, w] {
            for (size_t i; (i = next.fetch_add(1)) < count;) {
                const StressResidueRow& row = table[i];
                const uint32_t n = LengthForRow(row.exponent);
                StressFft fft;
                const double start = Seconds();
                bool ok = n != 0 && fft.Setup(row.exponent, n, w) == FftSetupStatus::Ok;
                double worst = 0;
                uint64_t residue = 0;
                if (ok) {
                    fft.SetSmallValue(4, row.exponent / 7);
                    for (uint32_t it = 0; it < row.iterations; ++it) {
                        stresskit::SquareResult r = fft.SquareAndAdd(-2, it + 1 < row.iterations);
                        worst = std::max(worst, r.maxRoundoff);
                        ok = ok && !r.sumMismatch && !r.nonFinite;
                    }
                    ok = ok && fft.ReadResidue(&residue);
                }
                std::lock_guard<std::mutex> lock(printLock);
                std::printf("p=%-9u n=%-5u %5uK %s roundoff %.4f %6.1f s\n", row.exponent, row.iterations, n / 1024,
                            ok && static_cast<uint32_t>(residue >> 32) == row.expectedHigh ? "match   " : "MISMATCH",
                            worst, Seconds() - start);
                std::fflush(stdout);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

#ifdef _WIN32
// Milliseconds from StopStressTest's call to its return, with two real torture workers squaring at 1024K:
// the median of five launches.
double StopMs() {
    InitStressEngine();
    std::vector<double> samples;
    for (int i = 0; i < 5; ++i) {
        if (StartStressTest(2, 1, [](void*, int) {}, nullptr) != 0) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // set up and square a while
        const double start = Seconds();
        StopStressTest(false);
        samples.push_back(1000.0 * (Seconds() - start));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--table") == 0) {
        CheckTable();
        return 0;
    }
    const double budget = argc > 1 ? std::atof(argv[1]) : 1.0;
    std::printf("stress kit: time per Lucas-Lehmer squaring, one thread (%s build)\n",
                sizeof(void*) == 8 ? "64-bit" : "32-bit");
    std::printf("%8s %10s %12s %10s %12s %10s %10s %9s\n", "length", "p", "kernel", "ms/sq", "sse2 ms/sq", "roundoff",
                "GMP ms/sq", "GMP/kit");
    for (uint32_t k : {128u, 256u, 512u, 1024u}) {
        const uint32_t n = k * 1024;
        const uint32_t p = StressFft::MaxExponent(n) | 1;
        const char* kernel = "";
        const char* generic = "";
        double roundoff = 0, genericRoundoff = 0;
        const double best = KitMs(p, n, false, budget, &kernel, &roundoff);
        const double sse2 = KitMs(p, n, true, budget, &generic, &genericRoundoff);
#ifdef TARNWICK_BENCH_GMP
        const double gmp = GmpMs(p, budget);
        std::printf("%7uK %10u %12s %10.3f %12.3f %10.4f %10.2f %8.1fx\n", k, p, kernel, best, sse2, roundoff, gmp,
                    gmp / best);
#else
        std::printf("%7uK %10u %12s %10.3f %12.3f %10.4f %10s %9s\n", k, p, kernel, best, sse2, roundoff, "n/a",
                    "n/a");
#endif
        std::fflush(stdout);
    }

    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    const uint32_t n = 1024 * 1024, p = StressFft::MaxExponent(n) | 1;
    std::atomic<int> squarings{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            StressFft fft;
            if (fft.Setup(p, n, w) != FftSetupStatus::Ok) {
                return;
            }
            fft.SetSmallValue(4, w * 1000 + 1);
            while (!stop.load()) {
                fft.SquareAndAdd(-2, true);
                squarings.fetch_add(1);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int before = squarings.load();
    const double start = Seconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(std::max(2.0, 2 * budget)));
    const int done = squarings.load() - before;
    const double elapsed = Seconds() - start;
    stop = true;
    for (std::thread& t : threads) {
        t.join();
    }
    std::printf("sustained, 1024K, %u workers (one per core): %.1f squarings/s in all, %.3f ms per squaring per "
                "worker\n",
                workers, done / elapsed, 1000.0 * elapsed * workers / std::max(1, done));
#ifdef _WIN32
    std::printf("stop of a running torture test (2 workers, 1024K), median of 5: %.0f ms\n", StopMs());
#endif
    return 0;
}
