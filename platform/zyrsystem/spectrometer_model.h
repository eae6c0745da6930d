// The simulated spectrometer: eight drifting ADC channels, the status byte, and a magnet whose
// heater is switched by a thermostat. Each step is one second of simulated time; the ADC
// channels and the status side have separate clocks because the monitor polls the status every
// second but reads the ADCs only while it logs.
#ifndef ZYRSYSTEM_SPECTROMETER_MODEL_H
#define ZYRSYSTEM_SPECTROMETER_MODEL_H

#include <array>
#include <cstdint>

namespace zyrsim {

// Deterministic pseudo-random numbers (splitmix64), the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();   // in [0, 1)
    double gaussian();  // mean 0, standard deviation 1
private:
    uint64_t state_;
};

class SpectrometerModel {
public:
    static constexpr int kChannels = 8;
    static constexpr int kStatusReplyLength = 30;
    static constexpr double kSetpointDegrees = 25.0;

    explicit SpectrometerModel(uint32_t seed);

    // One second of the ADC channels; returns the eight counts (0 .. 1023).
    std::array<int32_t, kChannels> stepADCs();

    // One second of the status side; fills the 30-byte status reply.
    std::array<uint8_t, kStatusReplyLength> stepStatus();

    double magnetDegrees() const { return magnetDegrees_; }
    bool heaterOn() const { return heaterOn_; }

private:
    struct Channel {
        double level;          // counts the channel settles around
        double drift;          // slowly wandering offset (counts)
        double waveAmplitude;  // counts
        double wavePeriod;     // seconds
        double wavePhase;      // radians
    };
    // A status bit that sets and clears at random, with a mean time in each state.
    struct FlickerBit {
        int bit;
        bool set;
        double meanSecondsClear;
        double meanSecondsSet;
    };

    Random adcRandom_;
    Random statusRandom_;
    std::array<Channel, kChannels> channels_{};
    std::array<FlickerBit, 7> flickerBits_{};
    int64_t adcSeconds_ = 0;
    int64_t statusSeconds_ = 0;
    double magnetDegrees_;
    bool heaterOn_ = true;
};

}  // namespace zyrsim

#endif
