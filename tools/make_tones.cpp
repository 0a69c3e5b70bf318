// Synthesises the four built-in alert tones as 16-bit mono WAV files.
// Usage: make_tones <output folder>
//
// Every tone is short (well under 2 s) so a queue of pages moves on quickly, starts and ends at
// silence (no click) and peaks at about -3 dBFS.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

Buffer silence(double seconds) {
    return Buffer(static_cast<size_t>(seconds * kRate), 0.0);
}

// A struck bell: a partial series with a fast attack and an exponential decay; upper partials die
// away faster, which is what makes it sound like a bell rather than an organ.
void addBell(Buffer &out, double at, double freq, double length, double decay, double gain,
             std::initializer_list<std::pair<double, double>> partials) {
    const size_t start = static_cast<size_t>(at * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    if (out.size() < start + n)
        out.resize(start + n, 0.0);
    const double attack = 0.004;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::min(1.0, t / attack);
        double v = 0.0;
        for (const auto &[ratio, amp] : partials)
            v += amp * std::exp(-t * decay * ratio) * std::sin(2 * kPi * freq * ratio * t);
        out[start + i] += gain * env * v;
    }
}

// A square-ish pulse (odd harmonics only, band-limited) with short ramps at both ends.
void addPulse(Buffer &out, double at, double freq, double length, double gain) {
    const size_t start = static_cast<size_t>(at * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    if (out.size() < start + n)
        out.resize(start + n, 0.0);
    const double ramp = 0.006;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::min({1.0, t / ramp, (length - t) / ramp});
        double v = 0.0;
        for (int h = 1; h <= 7; h += 2)
            v += std::sin(2 * kPi * freq * h * t) / h;
        out[start + i] += gain * env * v;
    }
}

// Fades the very end to zero and scales the whole tone to the target peak.
void finish(Buffer &b, double peak = 0.7) {
    const size_t fade = std::min<size_t>(b.size(), kRate / 50);
    for (size_t i = 0; i < fade; ++i)
        b[b.size() - 1 - i] *= static_cast<double>(i) / fade;
    double max = 0.0;
    for (double v : b)
        max = std::max(max, std::abs(v));
    if (max > 0)
        for (double &v : b)
            v *= peak / max;
}

bool writeWav(const std::string &path, const Buffer &b) {
    std::ofstream f(path, std::ios::binary);
    if (!f)
        return false;
    auto u32 = [&f](uint32_t v) {
        f.put(char(v & 0xff)).put(char(v >> 8 & 0xff)).put(char(v >> 16 & 0xff)).put(char(v >> 24));
    };
    auto u16 = [&f](uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); };
    const uint32_t dataBytes = static_cast<uint32_t>(b.size() * 2);
    f.write("RIFF", 4);
    u32(36 + dataBytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(dataBytes);
    for (double v : b)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
    return static_cast<bool>(f);
}

// Bright ascending three-tone, the classic pager: C6, E6, G6.
Buffer chimeHigh() {
    Buffer b = silence(1.1);
    const double notes[] = {1046.5, 1318.5, 1568.0};
    for (int i = 0; i < 3; ++i)
        addBell(b, 0.16 * i, notes[i], i == 2 ? 0.78 : 0.5, 6.0, 1.0, {{1, 1.0}, {2, 0.35}, {3, 0.12}});
    finish(b);
    return b;
}

// Warm harmonic double chord: a low C major triad, then the same a fourth up, soft and slow.
Buffer chimeMellow() {
    Buffer b = silence(1.5);
    for (double f : {261.6, 329.6, 392.0})
        addBell(b, 0.0, f, 0.8, 3.2, 0.6, {{1, 1.0}, {2, 0.25}, {4, 0.05}});
    for (double f : {349.2, 440.0, 523.3})
        addBell(b, 0.55, f, 0.95, 3.0, 0.6, {{1, 1.0}, {2, 0.25}, {4, 0.05}});
    finish(b, 0.65);
    return b;
}

// Rapid hi-lo pulses: eight 90 ms pulses alternating 1400 Hz and 950 Hz.
Buffer alarmRapid() {
    Buffer b = silence(1.3);
    for (int i = 0; i < 8; ++i)
        addPulse(b, 0.13 * i, i % 2 == 0 ? 1400.0 : 950.0, 0.09, 0.5);
    finish(b);
    return b;
}

// Single soft bell.
Buffer ping() {
    Buffer b = silence(0.9);
    addBell(b, 0.0, 880.0, 0.9, 5.0, 1.0, {{1, 1.0}, {2.76, 0.18}, {5.4, 0.05}});
    finish(b, 0.6);
    return b;
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tones <output folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char *, Buffer> tones[] = {
        {"chime_high.wav", chimeHigh()},
        {"chime_mellow.wav", chimeMellow()},
        {"alarm_rapid.wav", alarmRapid()},
        {"ping.wav", ping()},
    };
    for (const auto &[name, buffer] : tones) {
        if (!writeWav(dir + "/" + name, buffer)) {
            std::fprintf(stderr, "make_tones: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
