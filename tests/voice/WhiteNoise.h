#pragma once

// White noise mixed into recorded speech, for the voice tests and the voice benchmark alike, so that
// both mean the same by "10 dB".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace WhiteNoise {

/// Adds white noise over all of `samples` (its silence too), `snrDb` below the power of the speech
/// in it (the samples above a whisper); the same seed gives the same noise.
inline void add(std::vector<int16_t> &samples, double snrDb, unsigned seed) {
    double power = 0;
    std::size_t loud = 0;
    for (const int16_t s : samples)
        if (std::abs(s) > 100) {
            power += double(s) * s;
            ++loud;
        }
    const double sigma = loud ? std::sqrt(power / double(loud) / std::pow(10.0, snrDb / 10)) : 1000;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (int16_t &s : samples)
        s = int16_t(std::clamp(double(s) + noise(random), -32768.0, 32767.0));
}

} // namespace WhiteNoise
