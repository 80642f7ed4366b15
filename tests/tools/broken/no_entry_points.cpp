// Broken: a shared library that exports neither entry point.
extern "C" __attribute__((visibility("default"))) int notAModule() { return 0; }
