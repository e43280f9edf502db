// Exporting a plug-in entry under a fixed symbol name.
//
// The host finds a plug-in's entry with dlsym(handle, "main"). A library cannot simply define a C++
// function called main (g++ warns about its signature, and main has special rules), so the entry is
// written under a name of its own and given the symbol "main" through an asm label. dlsym on the
// library's own handle then answers the library's entry, never the host program's main.
//
// Declare once, before the definition, with the entry's own signature:
//
//   PL_DECLARE_MAIN_ENTRY(int, PlFilterEntry, int16_t selector, FilterRecord* record,
//                         intptr_t* data, int16_t* result);
//   extern "C" int PlFilterEntry(int16_t selector, FilterRecord* record, intptr_t* data,
//                                int16_t* result) { ... }
//
// PL_DECLARE_EXPORT_AS does the same for any other fixed symbol name. PL_EXPORT alone marks a
// function that keeps its own (unmangled, extern "C") name, such as a factory the host looks up.
#pragma once

#define PL_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define PL_EXTERN_C extern "C"
#else
#define PL_EXTERN_C extern
#endif

// Declares `ret name(params...)` with C linkage, exported under the assembler name `symbol`.
#define PL_DECLARE_EXPORT_AS(symbol, ret, name, ...) \
  PL_EXTERN_C ret name(__VA_ARGS__) __asm__(symbol) PL_EXPORT

// Declares the plug-in entry `ret name(params...)`, exported as "main".
#define PL_DECLARE_MAIN_ENTRY(ret, name, ...) PL_DECLARE_EXPORT_AS("main", ret, name, __VA_ARGS__)
