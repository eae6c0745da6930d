/* The gradient calibration a b-value needs: T/m per unit of gradient output (amplitude word x
 * table sample / 32767) on each axis.
 *
 * For runs measured on the instrument it is the installation's: the keys StrengthX, StrengthY and
 * StrengthZ of the [Gradients] section of system/system.cfg, each the gradient in T/m at full
 * scale (an amplitude word of 32767 at a full-scale sample), so that one unit of output is
 * Strength / 32767. A missing key counts 0 (no gradient on that axis). When simulating, the
 * sample file's x_t_per_m, y_t_per_m, z_t_per_m are that unit already.
 */
#ifndef SEQDATA_GRADIENT_CALIBRATION_H
#define SEQDATA_GRADIENT_CALIBRATION_H

#include <array>
#include <string>

namespace seqdata {

// The amplitude word and table sample of full scale.
inline constexpr double kGradientFullScale = 32767.0;

// From the installation's system.cfg; std::runtime_error with a sentence when a key holds no
// number.
std::array<double, 3> installation_gradient_calibration();

// From --gradient-calibration: "G" (every axis) or "GX,GY,GZ", T/m at full scale; invalid_argument
// when it is not so.
std::array<double, 3> parse_gradient_calibration(const std::string &text);

}  // namespace seqdata

#endif
