// GMP as the reference for the stress kit's tests: Lucas-Lehmer steps and conversions of p-bit values.
#ifndef TARNWICK_TESTS_STRESS_GMPREFERENCE_H
#define TARNWICK_TESTS_STRESS_GMPREFERENCE_H

#include <gmp.h>

#include <cstdint>
#include <vector>

class GmpMersenne {
public:
    explicit GmpMersenne(uint32_t p) : p_(p) {
        mpz_inits(m_, high_, nullptr);
        mpz_set_ui(m_, 1);
        mpz_mul_2exp(m_, m_, p);
        mpz_sub_ui(m_, m_, 1);
    }
    ~GmpMersenne() { mpz_clears(m_, high_, nullptr); }
    GmpMersenne(const GmpMersenne&) = delete;
    GmpMersenne& operator=(const GmpMersenne&) = delete;

    // s = s^2 + addend modulo 2^p - 1, in [0, 2^p - 1): folds the bits above p onto the bottom (2^p = 1)
    // instead of dividing.
    void SquareAdd(mpz_t s, long addend) {
        mpz_mul(s, s, s);
        if (addend >= 0) {
            mpz_add_ui(s, s, static_cast<unsigned long>(addend));
        } else {
            mpz_sub_ui(s, s, static_cast<unsigned long>(-addend));
            if (mpz_sgn(s) < 0) {
                mpz_add(s, s, m_);
            }
        }
        while (mpz_sizeinbase(s, 2) > p_) {
            mpz_tdiv_q_2exp(high_, s, p_);
            mpz_tdiv_r_2exp(s, s, p_);
            mpz_add(s, s, high_);
        }
        if (mpz_cmp(s, m_) >= 0) {
            mpz_sub(s, s, m_);
        }
    }

    // Bits 32..63 of the residue after `iterations` steps from 4.
    uint32_t ResidueHigh(uint32_t iterations) {
        mpz_t s;
        mpz_init_set_ui(s, 4);
        for (uint32_t i = 0; i < iterations; ++i) {
            SquareAdd(s, -2);
        }
        mpz_tdiv_q_2exp(high_, s, 32);
        uint32_t r = static_cast<uint32_t>(mpz_get_ui(high_) & 0xffffffffu);
        mpz_clear(s);
        return r;
    }

    std::vector<uint64_t> Words(const mpz_t z) const {
        std::vector<uint64_t> words((p_ + 63) / 64, 0);
        size_t count = 0;
        mpz_export(words.data(), &count, -1, sizeof(uint64_t), 0, 0, z);
        return words;
    }
    void FromWords(mpz_t z, const std::vector<uint64_t>& words) const {
        mpz_import(z, words.size(), -1, sizeof(uint64_t), 0, 0, words.data());
    }
    const mpz_t& Modulus() const { return m_; }

private:
    uint32_t p_;
    mpz_t m_, high_;
};

#endif
