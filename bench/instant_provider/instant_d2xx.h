// What a benchmark tells and asks the instant provider directly: the reply length of each
// command code, and proof that the library is bound to it.
#ifndef TARVIK_BENCH_INSTANT_PROVIDER_INSTANT_D2XX_H
#define TARVIK_BENCH_INSTANT_PROVIDER_INSTANT_D2XX_H

#include <stdint.h>

#if defined(D2XX_PROVIDER_BUILD)
#define INSTANT_D2XX_API __attribute__((visibility("default")))
#else
#define INSTANT_D2XX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Request frames written through this provider since the process started.
INSTANT_D2XX_API uint64_t instant_d2xx_requests(void);

// R of the board's reply to `code`; until it is told, the board does not know the code and
// answers it with status F1.
INSTANT_D2XX_API void instant_d2xx_set_reply_length(uint8_t code, uint8_t reply_length);

#ifdef __cplusplus
}
#endif

#endif
