// Default LeakSanitizer options for every test suite: the project's
// suppression file, whatever the test's environment holds.
extern "C" const char* __lsan_default_options() { return "suppressions=" TW_LSAN_SUPPRESSIONS ":print_suppressions=0"; }
