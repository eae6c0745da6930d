// The simulated spectrometer's physics: channel drift and noise, status-bit flicker, and the
// magnet's heat balance under an on/off thermostat.
#include "spectrometer_model.h"

#include <algorithm>
#include <cmath>

namespace zyrsim {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Channel drift: an Ornstein-Uhlenbeck process that forgets its past over ten minutes.
constexpr double kDriftSeconds = 600.0;
constexpr double kDriftCounts = 20.0;  // standard deviation of the settled drift
constexpr double kNoiseCounts = 1.5;   // standard deviation of the sample noise

// Magnet: loses heat to the room in proportion to its excess temperature; the heater adds a
// fixed rate. The thermostat switches on the measured temperature with a small hysteresis.
constexpr double kRoomDegrees = 21.0;
constexpr double kLossPerSecond = 0.0004;          // of (T - room) per second
constexpr double kHeaterDegreesPerSecond = 0.004;  // heating rate while on
constexpr double kHysteresisDegrees = 0.06;
constexpr double kSensorNoiseDegrees = 0.008;
}  // namespace

uint64_t Random::next()
{
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::uniform()
{
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Random::gaussian()
{
    // Box-Muller; 1 - uniform() lies in (0, 1], so the logarithm is finite.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
    return radius * std::cos(2.0 * kPi * uniform());
}

SpectrometerModel::SpectrometerModel(uint32_t seed)
    : adcRandom_(seed * 0x100000001B3ull + 1), statusRandom_(seed * 0xC2B2AE3D27D4EB4Full + 2)
{
    // Levels spread over the converter's range, as the amplifier, power and mismatch monitors
    // of a real console would sit.
    static constexpr double kLevels[kChannels] = {620, 410, 250, 730, 180, 520, 330, 860};
    for (int k = 0; k < kChannels; ++k) {
        Channel &c = channels_[k];
        c.level = kLevels[k] + 40.0 * (adcRandom_.uniform() - 0.5);
        c.drift = kDriftCounts * adcRandom_.gaussian();
        c.waveAmplitude = 8.0 + 12.0 * adcRandom_.uniform();
        c.wavePeriod = 60.0 * (17.0 + 11.0 * k + 10.0 * adcRandom_.uniform());
        c.wavePhase = 2.0 * kPi * adcRandom_.uniform();
    }

    // Bit 5 (DC power) is normally set; bits 2, 3, 4 (mismatch, RF amplifier down, fault) are
    // normally clear and set now and then; bits 1, 6, 7 mean nothing to the monitor.
    flickerBits_ = {{
        {1, false, 240.0, 240.0},
        {2, false, 900.0, 20.0},
        {3, false, 1800.0, 45.0},
        {4, false, 3600.0, 15.0},
        {5, true, 10.0, 5400.0},
        {6, false, 1200.0, 600.0},
        {7, false, 7200.0, 300.0},
    }};

    magnetDegrees_ = kSetpointDegrees - 0.3 + 0.2 * statusRandom_.uniform();
}

std::array<int32_t, SpectrometerModel::kChannels> SpectrometerModel::stepADCs()
{
    ++adcSeconds_;
    std::array<int32_t, kChannels> counts{};
    const double pull = 1.0 / kDriftSeconds;
    const double kick = kDriftCounts * std::sqrt(2.0 * pull);
    for (int k = 0; k < kChannels; ++k) {
        Channel &c = channels_[k];
        c.drift += -pull * c.drift + kick * adcRandom_.gaussian();
        const double wave =
            c.waveAmplitude *
            std::sin(2.0 * kPi * static_cast<double>(adcSeconds_) / c.wavePeriod + c.wavePhase);
        const double value = c.level + c.drift + wave + kNoiseCounts * adcRandom_.gaussian();
        counts[k] = static_cast<int32_t>(std::clamp(std::lround(value), 0L, 1023L));
    }
    return counts;
}

std::array<uint8_t, SpectrometerModel::kStatusReplyLength> SpectrometerModel::stepStatus()
{
    ++statusSeconds_;

    // Heat balance over one second, then the thermostat on the sensor's reading.
    magnetDegrees_ +=
        (heaterOn_ ? kHeaterDegreesPerSecond : 0.0) - kLossPerSecond * (magnetDegrees_ - kRoomDegrees);
    const double measured = magnetDegrees_ + kSensorNoiseDegrees * statusRandom_.gaussian();
    if (heaterOn_ && measured > kSetpointDegrees + kHysteresisDegrees)
        heaterOn_ = false;
    else if (!heaterOn_ && measured < kSetpointDegrees - kHysteresisDegrees)
        heaterOn_ = true;

    uint8_t status = (statusSeconds_ & 1) ? 0x01 : 0x00;  // bit 0: the console's heartbeat
    for (FlickerBit &b : flickerBits_) {
        const double mean = b.set ? b.meanSecondsSet : b.meanSecondsClear;
        if (statusRandom_.uniform() < 1.0 / mean) b.set = !b.set;
        if (b.set) status |= static_cast<uint8_t>(1u << b.bit);
    }

    const long steps = std::clamp(std::lround(measured * 128.0), 0L, 65535L);
    std::array<uint8_t, kStatusReplyLength> reply{};
    reply[0] = 2;  // echo of the status command
    reply[9] = status;
    reply[15] = static_cast<uint8_t>(steps >> 8);
    reply[16] = static_cast<uint8_t>(steps & 0xFF);
    reply[20] = static_cast<uint8_t>(0x01 | (heaterOn_ ? 0x40 : 0x00));  // bit 0: controller ready
    return reply;
}

}  // namespace zyrsim
