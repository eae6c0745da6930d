// The error that stops a run of the fitting tool; the application object prints its message.
#ifndef TESSORA_CURVAN_RUN_ERROR_H
#define TESSORA_CURVAN_RUN_ERROR_H

#include <stdexcept>
#include <string>

namespace curvan {

class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string &message) : std::runtime_error(message) {}
};

}  // namespace curvan

#endif
