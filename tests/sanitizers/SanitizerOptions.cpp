// The sanitizers' run-time options, built into every test program of a sanitized build, so that a
// test program run by hand behaves as under scripts/test: the first report ends the program with
// a failure, and only reports from inside third-party libraries are suppressed (the files beside
// this one name those libraries and nothing of ours). Options in the environment still override.

#define ULKA_SANITIZER_OPTION_HOOK extern "C" __attribute__((visibility("default"), used)) const char*

#if defined(__SANITIZE_ADDRESS__)
ULKA_SANITIZER_OPTION_HOOK __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1";
}

ULKA_SANITIZER_OPTION_HOOK __lsan_default_options()
{
    return "suppressions=" ULKA_SANITIZER_SUPPRESSIONS "/lsan.supp:print_suppressions=0";
}
#endif

#if defined(__SANITIZE_THREAD__)
ULKA_SANITIZER_OPTION_HOOK __tsan_default_options()
{
    return "halt_on_error=1:exitcode=66:second_deadlock_stack=1:"
           "suppressions=" ULKA_SANITIZER_SUPPRESSIONS "/tsan.supp:print_suppressions=0";
}
#endif

// The build stops at the first report already (-fno-sanitize-recover=all); this adds the stack.
ULKA_SANITIZER_OPTION_HOOK __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:"
           "suppressions=" ULKA_SANITIZER_SUPPRESSIONS "/ubsan.supp:print_suppressions=0";
}
