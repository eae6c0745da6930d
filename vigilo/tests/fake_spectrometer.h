// A spectrometer whose readings the tests set: stands behind the window's hardware link in place
// of libzyrsystem.so and records how the window calls it.
#ifndef VIGILO_TESTS_FAKE_SPECTROMETER_H
#define VIGILO_TESTS_FAKE_SPECTROMETER_H

#include "vigilo/hardware_link.h"
#include "vigilo/tform1.h"

#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

struct FakeSpectrometer {
    static inline std::array<int32_t, 8> adcs{};
    // A counting library: every channel reads the number of ADC calls so far (1, 2, 3, ...).
    static inline bool counting = false;
    static inline std::array<uint8_t, 30> reply{};
    static inline int adcCalls = 0;
    static inline int32_t lastChannelArgument = -1;
    static inline int transactionCalls = 0;
    static inline uint8_t lastCommand = 0;
    static inline int32_t lastCommandLength = 0, lastReplyLength = 0;

    static void Reset()
    {
        adcs.fill(0);
        counting = false;
        reply.fill(0);
        adcCalls = transactionCalls = 0;
        lastChannelArgument = -1;
        lastCommand = 0;
        lastCommandLength = lastReplyLength = 0;
    }

    // The magnet temperature in 1/128 degree steps, high byte first.
    static void SetMagnetSteps(int steps)
    {
        reply[15] = static_cast<uint8_t>(steps >> 8);
        reply[16] = static_cast<uint8_t>(steps & 0xFF);
    }
    static void SetHeater(bool on) { reply[20] = on ? 0x40 : 0x00; }

    static int32_t ADCs(int32_t *values, int32_t lastChannel)
    {
        ++adcCalls;
        lastChannelArgument = lastChannel;
        if (counting) adcs.fill(adcCalls);
        std::memcpy(values, adcs.data(), sizeof adcs);
        return 8;
    }
    static int32_t Transaction(const uint8_t *command, int32_t commandLength, uint8_t *out,
                               int32_t replyLength)
    {
        ++transactionCalls;
        lastCommand = command[0];
        lastCommandLength = commandLength;
        lastReplyLength = replyLength;
        std::memcpy(out, reply.data(), reply.size());
        return 30;
    }
    static vigilo::ZyrLink Link() { return {&ADCs, &Transaction}; }
};

// A window on the fake spectrometer with its timer stopped: the tests deliver the ticks.
inline std::unique_ptr<vigilo::TForm1> NewForm(const QString &settingsPath)
{
    auto form = std::make_unique<vigilo::TForm1>(settingsPath, FakeSpectrometer::Link());
    form->Timer1->stop();
    return form;
}

inline void Ticks(vigilo::TForm1 &form, int count)
{
    for (int i = 0; i < count; ++i) form.Timer1Timer();
}

#endif
