// Marks a variable of the library that no other module ever reaches. The library is built with
// hidden visibility, but that covers only what it defines, not what a header declares extern: a
// declaration alone could name a variable of another module, which the compiler must then reach
// through the global offset table and keep the address of in a register. Declared local, the
// variable is addressed straight from the instruction pointer.
#ifndef TARVIK_LINK_LIBRARY_LOCAL_H
#define TARVIK_LINK_LIBRARY_LOCAL_H

#if defined(_WIN32)
// A DLL's variables are its own unless exported.
#define TARVIK_LIBRARY_LOCAL
#else
#define TARVIK_LIBRARY_LOCAL __attribute__((visibility("hidden")))
#endif

#endif
