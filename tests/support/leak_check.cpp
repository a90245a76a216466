// Leak checking for the test programs built with AddressSanitizer: leaks are errors, except
// what the toolkit's own system libraries keep for the life of the process (lsan.supp). Set
// here rather than in the environment, so it holds however the tests are started.
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" CUBISCOPE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
