// The fitting tool's application object: it checks the command line, runs the fit once and turns
// any error of the run into one message line on standard output. Notes that tell the user what the
// results and messages alone do not (an option without effect, what in the data led to an error)
// go to standard error, one line each.
#ifndef TESSORA_CURVAN_APP_H
#define TESSORA_CURVAN_APP_H

#include <cstdio>
#include <string>
#include <vector>

namespace curvan {

class curvanclass {
public:
    // args are the arguments after the program name; notes are written to the stream notes.
    explicit curvanclass(std::vector<std::string> args, std::FILE *notes = stderr)
        : args_(std::move(args)), notes_(notes)
    {
    }

    // Runs DoRun, catching and printing an error raised inside it. Returns the exit status:
    // 0 after a fit, the help or an option error; 1 after an error of the run.
    int Run();

private:
    void DoRun();
    void ReadOptionValues(const std::vector<std::string> &options);
    void ShowError(const std::string &message) const;
    void ShowNote(const std::string &note) const;

    std::vector<std::string> args_;
    std::FILE *notes_;
    int exitStatus_ = 0;
};

// The lines of the help text, blank lines included.
const std::vector<std::string> &HelpLines();

// Create and release the data vectors, B and V through the fitting library.
void CreateArrays();
void DestroyArrays();

// The run up to the fit: the arrays created, the data loaded from fileName (standard input when
// empty), the data type set, enough points for the parameters of the fit made sure of ("Too few
// data points ..." otherwise), the algorithm and the bounds handed to the fitting library, X and Y
// scaled (XScale, YScale) and the starting values in B.
void PrepareFit(const std::string &fileName);

// Prints B[0..2*NumExp], one "%30.14f" line each.
void PrintResults();

}  // namespace curvan

#endif
