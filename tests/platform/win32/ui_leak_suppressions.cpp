// Leak-checker suppressions built into the UI test executable, one reason each.
// (The shared suppression file does not reach tests run by CTest yet.)
extern "C" const char* __lsan_default_suppressions()
{
    // SDL's video start-up talks to D-Bus (input methods, screen saver
    // inhibition); libdbus keeps one buffer for the life of the process.
    // Pango's font map keeps fontconfig's pattern caches until exit.
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
