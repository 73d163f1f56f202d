// Every source is periodic in the loop length: noise is indexed modulo the
// loop, envelopes wrap, and each filter runs over two loops with only the
// second kept, so its state at the end equals its state at the start and the
// loop point has no click.
#include "tools/mediagen/surf.h"

#include <algorithm>
#include <cmath>

#include "tools/mediagen/noise.h"

namespace mediagen {
namespace {

constexpr int kSamples = kSurfDataBytes / 2;
constexpr double kRate = kSurfSampleRate;
constexpr double kLoopSeconds = kSamples / kRate;
constexpr double kPi = 3.141592653589793;

// Topology-preserving state variable filter: stays stable while its cutoff moves.
struct Svf {
    double s1 = 0.0, s2 = 0.0;
    double lp = 0.0, bp = 0.0, hp = 0.0;
    void Run(double x, double cutoff, double q)
    {
        const double g = std::tan(kPi * cutoff / kRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = x - s2;
        const double v1 = a1 * s1 + g * a1 * v3;
        const double v2 = s2 + g * v1;
        s1 = 2.0 * v1 - s1;
        s2 = 2.0 * v2 - s2;
        lp = v2;
        bp = v1;
        hp = x - k * v1 - v2;
    }
};

struct Breaker {
    double crash; // seconds into the loop where the lip hits the water
    double strength; // relative loudness
    double rise; // how long the wave swells and rumbles before it breaks, seconds
    double length; // how long the wash runs out, seconds
    double tone; // brightness of the break and its hiss (scales their filters)
    double decay; // how fast the crash itself dies away, seconds
};

// Two different waves: a bright, long-running one, and a deeper one that swells longer and runs out sooner.
const Breaker kBreakers[] = {{1.30, 1.00, 0.65, 4.0, 1.0, 0.45}, {5.75, 0.80, 0.85, 3.3, 0.78, 0.34}};

// Time since the crash, wrapped into (-loop/2, loop/2].
double SinceCrash(double t, double crash)
{
    double d = t - crash;
    while (d > kLoopSeconds * 0.5)
        d -= kLoopSeconds;
    while (d <= -kLoopSeconds * 0.5)
        d += kLoopSeconds;
    return d;
}

double White(const std::vector<double>& noise, int i) { return noise[static_cast<size_t>(i % kSamples)]; }

} // namespace

std::vector<uint8_t> SurfWave()
{
    Random random(145);
    std::vector<double> noiseA(kSamples), noiseB(kSamples), noiseC(kSamples), noiseD(kSamples), bubbles(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        noiseA[i] = random.Gaussian();
        noiseB[i] = random.Gaussian();
        noiseC[i] = random.Gaussian();
        noiseD[i] = random.Gaussian();
        bubbles[i] = random.Uniform();
    }

    Svf roarLow, roarBody, roarHiss, crashBand, crashAir, rumble, washHigh, washBody, fizzBand, dcBlock, air;
    // Fizz: the foam's bubbles burst as short noise crackles, denser where the wash is strong.
    double crackle = 0.0;
    const double crackleDecay = std::exp(-1.0 / (0.0035 * kRate));

    std::vector<double> mix(kSamples);
    for (int n = 0; n < 2 * kSamples; ++n) {
        const int i = n % kSamples;
        const double t = i / kRate;

        double rumbleEnv = 0.0, rumbleCut = 0.0, crashEnv = 0.0, crashTone = 0.0, washEnv = 0.0, washCut = 0.0,
               washWeight = 0.0;
        for (const Breaker& b : kBreakers) {
            const double d = SinceCrash(t, b.crash);
            // The wave steepens before it breaks: a rumble that grows louder and brighter
            // over the rise, with the first spray of the lip feathering in on top of it.
            const double x = Clamp((d + b.rise) / b.rise, 0.0, 1.0);
            const double swelling = d < 0.0 ? x * std::sqrt(x) : std::exp(-d / 0.7);
            rumbleEnv += b.strength * swelling;
            rumbleCut += swelling * Mix(160.0, 620.0, d < 0.0 ? x : 1.0) * b.tone;
            // The crash builds through the rise as the lip feathers and throws spray, fading in
            // from silence rather than switching on, and tops out as the lip lands.
            const double attack = std::pow(Smoothstep(-1.25 * b.rise, 0.08, d), 0.6);
            const double crashing = b.strength * attack * std::exp(-std::max(0.0, d) / b.decay);
            crashEnv += crashing;
            crashTone += crashing * b.tone;
            if (d >= 0.0) {
                const double wash = Smoothstep(0.0, 0.5, d) * std::exp(-std::max(0.0, d - 0.5) / (b.length * 0.42)) *
                                    (1.0 - Smoothstep(b.length * 0.8, b.length + 0.6, d));
                washEnv += b.strength * wash;
                // The hiss darkens as the sheet of water thins and slows.
                washCut += wash * Mix(3400.0, 1400.0, Smoothstep(0.3, b.length, d)) * b.tone;
                washWeight += wash;
            }
        }
        const double cutoff = washWeight > 1e-9 ? washCut / washWeight : 2500.0;
        const double rumbleCutoff = rumbleEnv > 1e-9 ? std::min(900.0, rumbleCut / rumbleEnv * 0.8 + 60.0) : 200.0;
        const double crashBright = crashEnv > 1e-9 ? crashTone / crashEnv : 1.0;

        const double swell = 0.75 + 0.25 * std::cos(2.0 * kPi * (t - 1.4) / kLoopSeconds * 2.0);
        roarLow.Run(White(noiseA, i), 110.0, 0.7);
        roarBody.Run(White(noiseA, i + 9000), 420.0, 0.6);
        roarHiss.Run(White(noiseA, i + 31000), 1800.0, 0.6);
        const double roar =
            (1.9 * roarLow.lp + 0.55 * roarBody.lp + 0.05 * roarHiss.hp) * swell * (0.8 + 0.4 * washEnv);

        rumble.Run(White(noiseB, i), rumbleCutoff, 0.8);
        crashBand.Run(White(noiseB, i + 4000), 950.0 * crashBright, 0.55);
        crashAir.Run(White(noiseB, i + 17000), 2600.0 * crashBright, 0.7);
        const double crash = crashEnv * (1.1 * crashBand.bp + 0.5 * crashAir.lp);

        washHigh.Run(White(noiseC, i), cutoff, 0.7);
        washBody.Run(White(noiseC, i + 23000), cutoff * 0.45, 0.9);
        crackle *= crackleDecay;
        const double chance = 0.012 * std::min(1.0, washEnv * 1.3);
        const double draw = bubbles[static_cast<size_t>(i)];
        if (draw < chance)
            crackle = std::max(crackle, 0.35 + 0.65 * draw / chance);
        fizzBand.Run(White(noiseD, i) * crackle, 3000.0, 0.5);
        const double wash =
            washEnv * (0.55 * washHigh.hp + 0.35 * washBody.bp) + 0.3 * fizzBand.bp * std::min(1.0, washEnv);

        const double raw = roar * 0.22 + rumble.lp * rumbleEnv * 0.8 + crash * 0.55 + wash * 0.5;
        // Air and distance soften the top of the spectrum.
        air.Run(raw, 3600.0, 0.6);
        dcBlock.Run(air.lp, 25.0, 0.7);
        if (n >= kSamples)
            mix[i] = dcBlock.hp;
    }

    double peak = 0.0;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0.0 ? 0.82 * 32767.0 / peak : 0.0;

    std::vector<uint8_t> wave;
    wave.reserve(44 + kSurfDataBytes);
    auto put16 = [&](uint32_t v) {
        wave.push_back(static_cast<uint8_t>(v & 0xff));
        wave.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    auto tag = [&](const char* t) {
        for (int k = 0; k < 4; ++k)
            wave.push_back(static_cast<uint8_t>(t[k]));
    };
    tag("RIFF");
    put32(36 + kSurfDataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(kSurfSampleRate);
    put32(kSurfSampleRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(kSurfDataBytes);
    for (double v : mix) {
        const long s = std::lround(v * scale);
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::max(-32768L, std::min(32767L, s)))));
    }
    return wave;
}

} // namespace mediagen
