// Symbol visibility for libplrt. The library is built with hidden visibility; only what is marked
// PL_API is part of its interface, shared by the host and every plug-in in one process.
#pragma once

#define PL_API __attribute__((visibility("default")))
