// The exported entries of libzyrsystem.so over one simulated spectrometer per process.
#include "zyrsystem/zyrsystem.h"
#include "zyrsystem/zyrsystem_simulator.h"

#include "spectrometer_model.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

// Marks the entries for export from the shared library even when symbols are hidden by default.
#define ZYR_EXPORT __attribute__((visibility("default")))

namespace {

// The one lock serialises every entry's use of the single model, which stays empty until first
// needed.
std::mutex modelLock;
std::optional<zyrsim::SpectrometerModel> model;

// Callers must hold modelLock; on first use the model starts from the default seed.
zyrsim::SpectrometerModel &spectrometer()
{
    if (!model) model.emplace(ZYR_SIMULATOR_DEFAULT_SEED);
    return *model;
}

constexpr uint8_t kStatusCommand = 2;

}  // namespace

extern "C" ZYR_EXPORT int32_t ZyrSystemADCs(int32_t *values, int32_t last_channel)
{
    // Arguments are checked before locking, and nothing is written or stepped when -1 is returned.
    if (values == nullptr || last_channel < 0 || last_channel >= zyrsim::SpectrometerModel::kChannels)
        return -1;
    std::lock_guard<std::mutex> hold(modelLock);
    const auto counts = spectrometer().stepADCs();
    // Every read steps all eight channels one second, even when fewer are copied.
    std::copy_n(counts.begin(), last_channel + 1, values);
    return last_channel + 1;
}

extern "C" ZYR_EXPORT int32_t ZyrTransaction(const uint8_t *command, int32_t command_length, uint8_t *reply,
                                             int32_t reply_length)
{
    if (command == nullptr || command_length < 1 || reply == nullptr || reply_length < 1) return -1;
    const size_t length = static_cast<size_t>(reply_length);
    // The whole reply is zeroed first, so an unknown command leaves zeros and returns 0.
    std::memset(reply, 0, length);
    if (command[0] != kStatusCommand) return 0;  // the simulated console knows only the status command
    std::lock_guard<std::mutex> hold(modelLock);
    const auto status = spectrometer().stepStatus();
    // A reply buffer shorter than 30 bytes gets the leading bytes, while the model still advances
    // one second.
    const size_t copied = std::min(length, status.size());
    std::memcpy(reply, status.data(), copied);
    return static_cast<int32_t>(copied);
}

extern "C" ZYR_EXPORT void ZyrSimulatorReset(uint32_t seed)
{
    std::lock_guard<std::mutex> hold(modelLock);
    // Emplacing destroys the old model and rebuilds the power-on state from the new seed.
    model.emplace(seed);
}
