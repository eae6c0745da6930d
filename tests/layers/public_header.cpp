// Builds: a sequence program's one header.
#include "seqlib/seqlib.h"

int main() { return 0; }
