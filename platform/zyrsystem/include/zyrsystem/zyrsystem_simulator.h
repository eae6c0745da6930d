/* Control of the simulated spectrometer behind libzyrsystem.so (not part of a real driver).
 *
 * The simulation is deterministic: every ADC read advances the ADC channels by one second of
 * simulated time, every transaction advances the status byte, the magnet and its heater by one
 * second. Two runs with the same seed and the same sequence of calls give the same readings.
 */
#ifndef ZYRSYSTEM_SIMULATOR_H
#define ZYRSYSTEM_SIMULATOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The seed the simulation starts from when it was never reset. */
#define ZYR_SIMULATOR_DEFAULT_SEED 20240611u

/* Restarts the simulated spectrometer from its power-on state with the given seed. */
void ZyrSimulatorReset(uint32_t seed);

#ifdef __cplusplus
}
#endif

#endif
