// Synthesises the ambient room loops as 16-bit mono WAV files. Everything is made here from
// noise, sines and envelopes with a fixed seed, so every build gives the same files.
//
// Each loop is exactly kLoopSeconds long and joins without a click: beds of filtered noise are
// rendered a little longer and their overhang is crossfaded into the start; events (drops,
// crackles, chirps, notes) are written modulo the loop length, so one ringing past the end
// carries on at the start; slow modulations complete whole cycles within the loop.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kLoopSeconds = 12.0;
constexpr int kLength = int(kLoopSeconds * kRate);
constexpr int kFade = kRate; // one second of overhang crossfaded into the start
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

class Random {
public:
    explicit Random(uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }
    // Uniform in [0, 1).
    double unit()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return double((m_state * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 53);
    }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    double white() { return between(-1.0, 1.0); }

private:
    uint64_t m_state;
};

double onePoleCoefficient(double cutoffHz)
{
    return 1.0 - std::exp(-2.0 * kPi * cutoffHz / kRate);
}

struct LowPass {
    double state = 0;
    double operator()(double x, double cutoffHz)
    {
        state += onePoleCoefficient(cutoffHz) * (x - state);
        return state;
    }
};

// Band-pass biquad whose centre may move every sample.
struct BandPass {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x, double centreHz, double q)
    {
        const double w = 2.0 * kPi * centreHz / kRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0;
        const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A sine of `cycles` whole periods per loop, so it lines up at the join.
double cyclic(double t, double cycles, double phase = 0.0)
{
    return std::sin(2.0 * kPi * cycles * t / kLoopSeconds + phase);
}

// Renders a bed sample by sample for the loop plus its overhang, then folds the overhang into
// the start with an equal-power crossfade.
Buffer bed(const std::function<double(double t)>& sample)
{
    Buffer raw(kLength + kFade);
    for (int i = 0; i < kLength + kFade; ++i)
        raw[i] = sample(double(i) / kRate);
    Buffer out(raw.begin(), raw.begin() + kLength);
    for (int i = 0; i < kFade; ++i) {
        const double theta = 0.5 * kPi * double(i) / kFade;
        out[i] = raw[i] * std::sin(theta) + raw[kLength + i] * std::cos(theta);
    }
    return out;
}

// Adds an event starting at `start` seconds, wrapping past the end of the loop.
void addEvent(Buffer& out, double start, double seconds, const std::function<double(double t)>& sample)
{
    const int first = int(start * kRate);
    const int count = int(seconds * kRate);
    for (int i = 0; i < count; ++i)
        out[size_t(((first + i) % kLength + kLength) % kLength)] += sample(double(i) / kRate);
}

// A one-pole low-pass run twice round the loop so its state at the join is the steady one.
void lowPassLoop(Buffer& buffer, double cutoffHz)
{
    LowPass lp;
    for (double x : buffer)
        lp(x, cutoffHz);
    for (double& x : buffer)
        x = lp(x, cutoffHz);
}

double decay(double t, double attack, double tau)
{
    return std::min(1.0, t / attack) * std::exp(-t / tau);
}

double midiHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

Buffer rain()
{
    Random r(1);
    LowPass hissLow, hissHigh, body;
    Buffer out = bed([&](double t) {
        const double w = r.white();
        const double hiss = hissHigh(w, 5500) - hissLow(w, 500);
        const double drizzle = body(r.white(), 700);
        return (0.55 + 0.08 * cyclic(t, 3)) * hiss + 0.9 * drizzle;
    });
    // Drops: short rising plinks of water hitting water and leaves.
    for (double t = 0; t < kLoopSeconds; t += r.between(0.005, 0.05)) {
        const double f = r.between(1400, 4200);
        const double amp = 0.5 * std::pow(r.unit(), 3.0);
        const double tau = r.between(0.003, 0.009);
        addEvent(out, t, 0.05, [=](double s) {
            return amp * decay(s, 0.0008, tau) * std::sin(2.0 * kPi * f * (s + 8.0 * s * s));
        });
    }
    return out;
}

Buffer ocean()
{
    Random r(2);
    LowPass wash, washSmooth, rumble;
    return bed([&](double t) {
        // Two swells of waves, six and four seconds apart, cresting at different times.
        const double a = 0.5 - 0.5 * std::cos(2.0 * kPi * 2.0 * t / kLoopSeconds);
        const double b = 0.5 - 0.5 * std::cos(2.0 * kPi * 3.0 * t / kLoopSeconds + 1.3);
        const double swell = 0.12 + 0.6 * a * a + 0.35 * b * b;
        const double cutoff = 250 + 2200 * swell;
        const double surf = washSmooth(wash(r.white(), cutoff), cutoff) * swell;
        return 1.6 * surf + 1.2 * rumble(r.white(), 120);
    });
}

Buffer wind()
{
    Random r(3);
    BandPass low, whistle;
    LowPass rumble;
    return bed([&](double t) {
        const double centre = 520 + 300 * cyclic(t, 1) + 140 * cyclic(t, 3, 1.0);
        const double gust = 0.55 + 0.3 * cyclic(t, 2, 0.5) + 0.15 * cyclic(t, 5, 2.0);
        const double w = r.white();
        const double howl = low(w, centre, 2.5);
        const double high = whistle(w, 2.4 * centre, 12.0);
        return gust * (howl + 0.35 * gust * high) + 0.8 * rumble(r.white(), 90);
    });
}

Buffer fire()
{
    Random r(4);
    LowPass roar, hissLow, flicker;
    Buffer out = bed([&](double t) {
        const double w = r.white();
        const double breath = 0.8 + 0.2 * cyclic(t, 4, 0.7) + 0.3 * flicker(r.white(), 3);
        return 3.5 * breath * roar(r.white(), 160) + 0.04 * (w - hissLow(w, 3000));
    });
    // Crackles: clicks of noise, now and then in a quick cluster of pops.
    for (double t = 0; t < kLoopSeconds; t += r.between(0.01, 0.18)) {
        const int pops = r.unit() < 0.2 ? int(r.between(2, 6)) : 1;
        for (int p = 0; p < pops; ++p) {
            const double amp = 0.9 * std::pow(r.unit(), 2.0);
            const double tau = r.between(0.0004, 0.0025);
            const double at = t + p * r.between(0.004, 0.02);
            auto noise = std::make_shared<Random>(uint64_t(at * 1e6));
            auto prev = std::make_shared<double>(0.0);
            addEvent(out, at, 0.02, [=](double s) {
                const double w = noise->white();
                const double edge = w - *prev;
                *prev = w;
                return amp * decay(s, 0.0002, tau) * edge;
            });
        }
    }
    return out;
}

Buffer forest()
{
    Random r(5);
    LowPass leaves, leavesLow;
    Buffer out = bed([&](double t) {
        const double w = leaves(r.white(), 1600);
        return (0.3 + 0.1 * cyclic(t, 2, 0.3)) * (w - leavesLow(w, 200));
    });
    // A songbird: groups of quick rising-falling chirps.
    for (double t = 0.3; t < kLoopSeconds; t += r.between(1.6, 3.2)) {
        const int chirps = int(r.between(3, 7));
        const double base = r.between(2800, 3400);
        const double amp = r.between(0.15, 0.35);
        for (int c = 0; c < chirps; ++c) {
            addEvent(out, t + c * 0.11, 0.07, [=](double s) {
                const double u = s / 0.07;
                const double f = base + 1300 * std::sin(kPi * u);
                const double env = std::pow(std::sin(kPi * u), 2.0);
                return amp * env * std::sin(2.0 * kPi * f * s);
            });
        }
    }
    // A distant whistler: two falling notes with a light vibrato.
    for (double t = 1.1; t < kLoopSeconds; t += r.between(3.0, 4.5)) {
        for (int n = 0; n < 2; ++n) {
            const double top = n == 0 ? 2600 : 2200;
            addEvent(out, t + n * 0.38, 0.3, [=](double s) {
                const double u = s / 0.3;
                const double f = top - 250 * u;
                const double phase = 2.0 * kPi * f * s + 0.6 * std::sin(2.0 * kPi * 28 * s);
                return 0.12 * std::sin(kPi * u) * std::sin(phase);
            });
        }
    }
    // A trill from the undergrowth.
    for (double t = 2.4; t < kLoopSeconds; t += r.between(4.0, 6.0)) {
        for (int p = 0; p < 12; ++p)
            addEvent(out, t + p * 0.035, 0.02, [](double s) {
                return 0.08 * std::pow(std::sin(kPi * s / 0.02), 2.0) * std::sin(2.0 * kPi * 3900 * s);
            });
    }
    return out;
}

Buffer lofi()
{
    // 80 beats a minute: four bars of four beats fill the loop exactly.
    constexpr double beat = kLoopSeconds / 16.0;
    const int chords[4][4] = { { 53, 57, 60, 64 }, { 52, 55, 59, 62 }, { 50, 53, 57, 60 }, { 48, 52, 55, 59 } };
    Buffer out(kLength, 0.0);
    for (int bar = 0; bar < 4; ++bar) {
        const double start = bar * 4 * beat;
        for (int hit = 0; hit < 2; ++hit) {
            const double at = start + (hit == 0 ? 0.0 : 2.5 * beat);
            const double level = hit == 0 ? 0.11 : 0.06;
            for (int v = 0; v < 4; ++v) {
                const double f = midiHz(chords[bar][v]);
                addEvent(out, at + 0.012 * v, 2.6, [=](double s) {
                    const double tone = std::sin(2.0 * kPi * f * s) + 0.25 * std::sin(4.0 * kPi * f * s)
                        + 0.08 * std::sin(6.0 * kPi * f * 1.002 * s);
                    return level * decay(s, 0.008, 0.9) * tone;
                });
            }
        }
        const double root = midiHz(chords[bar][0] - 12);
        for (int b = 0; b < 2; ++b)
            addEvent(out, start + b * 2 * beat, 1.4, [=](double s) {
                return 0.3 * decay(s, 0.01, 0.45) * (std::sin(2.0 * kPi * root * s) + 0.2 * std::sin(4.0 * kPi * root * s));
            });
    }
    Random r(6);
    for (int b = 0; b < 16; ++b) {
        const double at = b * beat;
        if (b % 2 == 0)
            addEvent(out, at, 0.4, [](double s) {
                const double phase = 2.0 * kPi * (45 * s + 65 * 0.035 * (1.0 - std::exp(-s / 0.035)));
                return 0.55 * decay(s, 0.002, 0.12) * std::sin(phase);
            });
        else {
            auto noise = std::make_shared<Random>(uint64_t(100 + b));
            auto band = std::make_shared<BandPass>();
            addEvent(out, at + 0.02, 0.3, [=](double s) {
                return 0.5 * decay(s, 0.002, 0.05) * (*band)(noise->white(), 1800, 0.9)
                    + 0.1 * decay(s, 0.002, 0.03) * std::sin(2.0 * kPi * 185 * s);
            });
        }
        // Hats on the eighths, the off-beats swung late.
        for (int e = 0; e < 2; ++e) {
            auto noise = std::make_shared<Random>(uint64_t(200 + 2 * b + e));
            auto prev = std::make_shared<double>(0.0);
            const double level = e == 0 ? 0.07 : 0.045;
            addEvent(out, at + e * 0.58 * beat, 0.06, [=](double s) {
                const double w = noise->white();
                const double edge = w - *prev;
                *prev = w;
                return level * decay(s, 0.001, 0.012) * edge;
            });
        }
    }
    // Faint dust on the record.
    for (double t = 0; t < kLoopSeconds; t += r.between(0.05, 0.4)) {
        const double amp = 0.06 * r.unit();
        addEvent(out, t, 0.004, [=](double s) { return amp * decay(s, 0.0001, 0.0006); });
    }
    lowPassLoop(out, 4200);
    return out;
}

Buffer crickets()
{
    Random r(7);
    LowPass air;
    Buffer out = bed([&](double) { return 0.25 * air(r.white(), 400); });
    struct Cricket {
        double hz, every, amp;
    };
    // Three insects at different pitches, rates and distances.
    for (const Cricket c : { Cricket { 4300, 0.48, 0.3 }, Cricket { 4750, 0.67, 0.18 }, Cricket { 3900, 0.9, 0.1 } }) {
        for (double t = r.between(0, 0.3); t < kLoopSeconds; t += c.every * r.between(0.95, 1.05)) {
            for (int p = 0; p < 4; ++p)
                addEvent(out, t + p * 0.028, 0.014, [=](double s) {
                    return c.amp * std::pow(std::sin(kPi * s / 0.014), 2.0) * std::sin(2.0 * kPi * c.hz * s);
                });
        }
    }
    return out;
}

Buffer brownNoise()
{
    Random r(8);
    double level = 0;
    double lastIn = 0, lastOut = 0;
    return bed([&](double) {
        level = 0.997 * level + 0.03 * r.white();
        // Block the slow drift so the loop sits around zero.
        const double out = level - lastIn + 0.9995 * lastOut;
        lastIn = level;
        lastOut = out;
        return out;
    });
}

// Loudness matched by RMS, then kept below full scale.
void normalise(Buffer& b, double targetRms)
{
    double sum = 0, peak = 0;
    for (double x : b) {
        sum += x * x;
        peak = std::max(peak, std::abs(x));
    }
    const double rms = std::sqrt(sum / double(b.size()));
    if (rms <= 0 || peak <= 0)
        return;
    const double gain = std::min(targetRms / rms, 0.95 / peak);
    for (double& x : b)
        x *= gain;
}

bool writeWav(const std::string& path, const Buffer& samples)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto u32 = [&](uint32_t v) {
        const unsigned char b[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        const unsigned char b[2] = { uint8_t(v), uint8_t(v >> 8) };
        std::fwrite(b, 1, 2, f);
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (double x : samples)
        u16(uint16_t(int16_t(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0))));
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    struct Room {
        const char* id;
        Buffer (*make)();
        double rms;
    };
    const Room rooms[] = { { "rain", rain, 0.12 }, { "ocean", ocean, 0.14 }, { "wind", wind, 0.13 },
        { "fire", fire, 0.12 }, { "forest", forest, 0.09 }, { "lofi", lofi, 0.13 },
        { "crickets", crickets, 0.08 }, { "noise", brownNoise, 0.15 } };
    for (const Room& room : rooms) {
        Buffer samples = room.make();
        normalise(samples, room.rms);
        const std::string path = std::string(argv[1]) + "/room_" + room.id + ".wav";
        if (!writeWav(path, samples)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
