// Marks the functions every board exchange runs through (purge, write, read and what they call).
// gcc places them together in .text.hot, so an exchange touches a page or two of the library's code
// instead of a handful spread over it: each page is a TLB entry to find again after the thread has
// slept in its wait for the reply, which a host does at every exchange.
#ifndef TARVIK_PROVIDERS_LINUX_EXCHANGE_PATH_H
#define TARVIK_PROVIDERS_LINUX_EXCHANGE_PATH_H

#define EXCHANGE_PATH [[gnu::hot]]

#endif
