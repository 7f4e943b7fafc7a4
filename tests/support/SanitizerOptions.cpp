// Defaults for the sanitizers of the test build, read by their runtimes at start.
extern "C" {

const char* __asan_default_options();
const char* __lsan_default_suppressions();

// Without intercepting __tls_get_addr: the leak checker otherwise walks the thread-local blocks of Qt
// plugins that were unloaded at exit and crashes.
const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0";
}

// Libraries below Qt keep caches for the life of the process.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}
}
