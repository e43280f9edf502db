// A plug-in library that exports no entry: the host must refuse it with a clear message.
extern "C" __attribute__((visibility("default"))) int tav_not_an_entry(void) { return 0; }
