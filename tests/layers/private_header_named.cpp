// Must not build: the sequence library's private header, named by its library.
#include "seqlib/program_file.h"

int main() { return 0; }
