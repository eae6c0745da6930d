/* A caller written in C, as the host is: proves the public header and the plain exports serve
 * C code. Prints the read result and the four counts of the worksheet named on the command line. */
#include <stdio.h>

#include "sheetra/sheetra.h"

int main(int argc, char **argv)
{
    double *a = 0, *b = 0, *x = 0;
    int32_t rows = -1, parameters = -1, environment = -1, history = -1;
    char name[SHEETRA_TEXT_BUFFER], value[SHEETRA_TEXT_BUFFER];
    int32_t result;
    if (argc != 2) return 3;
    result = Read_NMR_XLS_ABX(argv[1], &a, &b, &x, &rows, &parameters, &environment, &history);
    printf("%d %d %d %d %d\n", (int)result, (int)rows, (int)parameters, (int)environment, (int)history);
    if (result == SHEETRA_OK && parameters > 0) {
        Get_NMR_XLS_Par(0, name, value);
        printf("%s=%s\n", name, value);
    }
    return 0;
}
