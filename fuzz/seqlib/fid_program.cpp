// The single-pulse program fid compiled into a fuzz target: its main becomes fid_main, so that the
// target runs the whole program on each parameter file without starting a process.
#define main fid_main
#include "../../sequences/fid.cpp"
