// The gradient calibration of the installation or of the command line (gradient_calibration.h).
#include "gradient_calibration.h"

#include "command_options.h"

#include "install/install_path.h"
#include "profile/profile.h"

#include <stdexcept>

namespace seqdata {

std::array<double, 3> installation_gradient_calibration()
{
    char path[4096];
    if (tessora_path("system", "system.cfg", path, sizeof path) != 0)
        throw std::runtime_error("the installation's system.cfg cannot be named");
    std::array<double, 3> t_per_m{};
    const char *keys[3] = {"StrengthX", "StrengthY", "StrengthZ"};
    for (std::size_t a = 0; a < 3; ++a) {
        char value[128];
        GetPrivateProfileStringA("Gradients", keys[a], "0", value, sizeof value, path);
        try {
            // parse_number's invalid_argument becomes a runtime_error here, so a bad number in the
            // file ends seqseries with status 1 instead of being reported as a command-line usage
            // error.
            t_per_m[a] = parse_number(value, std::string(path) + " [Gradients] " + keys[a]) / kGradientFullScale;
        } catch (const std::invalid_argument &e) {
            throw std::runtime_error(e.what());
        }
    }
    return t_per_m;
}

// Text without a comma sets all three axes to the same value, for example "0.5" gives 0.5 / 32767,
// about 1.526e-5 T/m per unit, on each axis; text with commas must hold exactly three fields.
std::array<double, 3> parse_gradient_calibration(const std::string &text)
{
    std::array<double, 3> t_per_m{};
    const std::size_t c1 = text.find(',');
    if (c1 == std::string::npos) {
        t_per_m.fill(parse_number(text, "--gradient-calibration (T/m at full scale)") / kGradientFullScale);
        return t_per_m;
    }
    const std::size_t c2 = text.find(',', c1 + 1);
    // Both "1,2" (no second comma) and "1,2,3,4" (a third comma) are refused; a field that is
    // empty, as in "1,,3", is left to parse_number.
    if (c2 == std::string::npos || text.find(',', c2 + 1) != std::string::npos)
        throw std::invalid_argument("--gradient-calibration takes G or GX,GY,GZ in T/m at full scale, not \"" + text + "\"");
    const std::string parts[3] = {text.substr(0, c1), text.substr(c1 + 1, c2 - c1 - 1), text.substr(c2 + 1)};
    for (std::size_t a = 0; a < 3; ++a)
        t_per_m[a] = parse_number(parts[a], "--gradient-calibration (T/m at full scale)") / kGradientFullScale;
    return t_per_m;
}

}  // namespace seqdata
