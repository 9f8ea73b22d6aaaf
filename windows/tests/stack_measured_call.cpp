// The measuring call is written in assembly so that no compiler assumption about the callee's
// convention can hide the stack pointer it leaves behind. It pushes the arguments last first
// (as both conventions do) onto a 16-byte aligned stack, calls, compares the stack pointer after
// the call with the one before it, and then restores the stack from its frame pointer whatever
// the callee did.
#include "stack_measured_call.h"

#if !defined(__i386__)
#error "stack_measured_call is for 32-bit x86 only"
#endif

// cdecl: uint32_t tarvik_measured_call(const void* function, const uint32_t* arguments,
//                                      uint32_t count, uint32_t* bytesPopped)
asm(R"(
    .text
    .globl _tarvik_measured_call
    .def _tarvik_measured_call; .scl 2; .type 32; .endef
_tarvik_measured_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %ecx, %eax
    shll $2, %eax
    movl %esp, %edx
    subl %eax, %edx
    andl $-16, %edx
    addl %eax, %edx
    movl %edx, %esp
1:
    testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:
    movl %esp, %ebx
    calll *8(%ebp)
    movl %esp, %ecx
    subl %ebx, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");
