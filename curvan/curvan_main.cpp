// curvan: fits a sum of decaying exponentials, optionally plus a constant, to X-Y text data and
// prints the fitted parameters. Usage: curvan filename [options]; "curvan /h" explains them.
#include <string>
#include <vector>

#include "curvan/curvan_app.h"
#include "tessora/version.h"

int main(int argc, char **argv)
{
    // The first argument is always the data file; only without such a file is it a question.
    if (tessora_lone_version_request(argc, argv)) return tessora_print_version(argv[0]);
    std::vector<std::string> args(argv + 1, argv + argc);
    auto *Application = new curvan::curvanclass(std::move(args));
    const int status = Application->Run();
    delete Application;
    return status;
}
