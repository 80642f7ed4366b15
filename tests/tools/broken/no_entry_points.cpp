// Broken: a shared library that exports neither entry point.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int notAModule() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) int notAModule() { return 0; }
#endif
