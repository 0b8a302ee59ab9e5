// The galleries are started by hand, not by ctest: the GUI suites' sanitizer options
// are built in (ASAN_OPTIONS given on the command line still win).
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options() { return CORVANE_GUI_ASAN_OPTIONS; }
