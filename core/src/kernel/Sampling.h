// The bootstraps' random streams and weighted draws, shared by the overlap's
// and the activity level's: one generator per replicate, seeded from the run's
// seed, the estimate's key and the replicate's number alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

inline uint64_t SplitMix(uint64_t& State) {
    uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
}

// xoshiro256** (Blackman & Vigna 2018), seeded through SplitMix64.
class TStream {
public:
    TStream(uint64_t Seed, uint64_t Key, uint64_t Replicate) {
        uint64_t S = Seed;
        uint64_t Mixed = SplitMix(S);
        S = Mixed ^ Key;
        Mixed = SplitMix(S);
        S = Mixed ^ Replicate;
        for (uint64_t& W : State)
            W = SplitMix(S);
    }
    uint64_t Next() {
        const uint64_t Result = Rotl(State[1] * 5, 7) * 9;
        const uint64_t T = State[1] << 17;
        State[2] ^= State[0];
        State[3] ^= State[1];
        State[1] ^= State[2];
        State[0] ^= State[3];
        State[2] ^= T;
        State[3] = Rotl(State[3], 45);
        return Result;
    }
    // Uniform on [0, 1), 53 bits.
    double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
    size_t Below(size_t N) { return std::min(size_t(Uniform() * double(N)), N - 1); }

private:
    static uint64_t Rotl(uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }
    uint64_t State[4];
};

// Walker's alias table of Weight: draw a column K uniformly, keep it when a
// uniform falls below Threshold[K], else take Alias[K].
inline void BuildAlias(const std::vector<double>& Weight, std::vector<double>& Threshold,
                       std::vector<uint32_t>& Alias) {
    const size_t N = Weight.size();
    double Total = 0;
    for (double W : Weight)
        Total += W;
    std::vector<double> Scaled(N);
    std::vector<uint32_t> Small, Large;
    for (size_t I = 0; I < N; ++I) {
        Scaled[I] = Weight[I] / Total * double(N);
        (Scaled[I] < 1 ? Small : Large).push_back(uint32_t(I));
    }
    Threshold.assign(N, 1.0);
    Alias.resize(N);
    for (size_t I = 0; I < N; ++I)
        Alias[I] = uint32_t(I);
    while (!Small.empty() && !Large.empty()) {
        const uint32_t Lo = Small.back(), Hi = Large.back();
        Small.pop_back();
        Threshold[Lo] = Scaled[Lo];
        Alias[Lo] = Hi;
        Scaled[Hi] = (Scaled[Hi] + Scaled[Lo]) - 1;
        if (Scaled[Hi] < 1) {
            Large.pop_back();
            Small.push_back(Hi);
        }
    }
}
