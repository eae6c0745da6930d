// The start-up floor of curvan: a C++ program that does nothing, linked the way curvan is (its core,
// the fitting library, GSL, NLopt, the C++ run-time), so that it loads the same shared libraries.
int main()
{
    return 0;
}
