// The public header compiles on its own as C++, with its declarations in C linkage. No standard
// C++ header is included: an MSVC-mode check has none.
#include "tarvik_int.h"

template <typename A, typename B>
constexpr bool kSameType = false;
template <typename A>
constexpr bool kSameType<A, A> = true;

static_assert(kSameType<decltype(&WD_Close), WD_STATUS(WD_CALL*)(WD_HANDLE)>);
static_assert(sizeof(WD_HANDLE) == sizeof(void*));
static_assert(sizeof(WD_STATUS) == 4);

extern "C" WD_STATUS(WD_CALL* const kHeaderCheckClose)(WD_HANDLE) = WD_Close;
