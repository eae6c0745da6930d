// Must not build: the sequence library's private header, by its bare name.
#include "program_file.h"

int main() { return 0; }
