// The error that stops a run of the fitting tool; the application object prints its message on
// standard output and, where the message alone does not say what in the data led to it, the reason
// on standard error.
#ifndef TESSORA_CURVAN_RUN_ERROR_H
#define TESSORA_CURVAN_RUN_ERROR_H

#include <stdexcept>
#include <string>

namespace curvan {

class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string &message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason))
    {
    }

    // What led to the error, one line; empty when the message says it all.
    const std::string &Reason() const { return reason_; }

private:
    std::string reason_;
};

}  // namespace curvan

#endif
