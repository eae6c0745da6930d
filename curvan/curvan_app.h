// The fitting tool's application object: it checks the command line, runs the fit once and turns
// any error of the run into one message line on standard output.
#ifndef TESSORA_CURVAN_APP_H
#define TESSORA_CURVAN_APP_H

#include <string>
#include <vector>

namespace curvan {

class curvanclass {
public:
    // args are the arguments after the program name.
    explicit curvanclass(std::vector<std::string> args) : args_(std::move(args)) {}

    // Runs DoRun, catching and printing an error raised inside it. Returns the exit status:
    // 0 after a fit, the help or an option error; 1 after an error of the run.
    int Run();

private:
    void DoRun();
    void ReadOptionValues(const std::vector<std::string> &options);
    void ShowError(const std::string &message) const;

    std::vector<std::string> args_;
    int exitStatus_ = 0;
};

// The lines of the help text, blank lines included.
const std::vector<std::string> &HelpLines();

// Create and release the data vectors, B and V through the fitting library.
void CreateArrays();
void DestroyArrays();

// The run up to the fit: the arrays created, the data loaded from fileName (standard input when
// empty), the data type set, the algorithm and the bounds handed to the fitting library, X and Y
// scaled (XScale, YScale) and the starting values in B.
void PrepareFit(const std::string &fileName);

// Prints B[0..2*NumExp], one "%30.14f" line each.
void PrintResults();

}  // namespace curvan

#endif
