#pragma once

// KAVRO_INLINE_CALLS before a function definition inlines every call the
// function makes, and the calls those make, into its body. It is meant for
// the loop of a reader over the rows of a file: there a row costs a few
// hundred instructions, and the calls (marker search, field cut, number
// reading, record append) each add the saving and restoring of registers
// around them. Used where callgrind shows the loop doing less with it (the
// mpstat and ps readers); the netstat reader did more, so it is left out.
#if defined(__GNUC__) || defined(__clang__)
#define KAVRO_INLINE_CALLS [[gnu::flatten]]
#else
#define KAVRO_INLINE_CALLS
#endif
