// curvan: fits a sum of decaying exponentials, optionally plus a constant, to X-Y text data and
// prints the fitted parameters. Usage: curvan filename [options]; "curvan /h" explains them.
#include <string>
#include <vector>

#include "curvan_app.h"

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    auto *Application = new curvan::curvanclass(std::move(args));
    const int status = Application->Run();
    delete Application;
    return status;
}
