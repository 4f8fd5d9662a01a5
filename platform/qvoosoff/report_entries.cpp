// The service's Enter and Exit entries. A report carrying the bound record
// goes straight to the function the record's word names: a load from the
// record the report passes and a jump, the arguments left where they are on
// the stack, no call of the service's own and no address of its data to
// compute. Any other record, a null one too, takes the service's lookup.
//
// Written in assembly because g++ 12 loads the four arguments of Enter into
// registers and stores them back before it jumps.
#include <stddef.h>

#include "qv32/debug_services.h"

#if defined(_WIN32)
#define QV_SYMBOL(name) "_" #name
#define QV_FUNCTION(name) ".globl " QV_SYMBOL(name) "\n" QV_SYMBOL(name) ":\n"
#define QV_EXPORTED(name) ".section .drectve\n.ascii \" -export:" #name "\"\n.text\n"
#define QV_END(name) ""
#else
#define QV_SYMBOL(name) #name
#define QV_FUNCTION(name) ".globl " #name "\n.type " #name ", @function\n" #name ":\n"
#define QV_EXPORTED(name) ""
#define QV_END(name) ".size " #name ", . - " #name "\n"
#endif

static_assert(offsetof(EpdbEntry, reserved_64) == 0x64, "the service's two words are at +0x64 and +0x68");

asm(".text\n"
    ".p2align 4\n"
    QV_FUNCTION(QVoplck_EnterBreakpointImpl)
    "  movl 16(%esp), %eax\n"  // the record
    "  testl %eax, %eax\n"
    "  je 1f\n"
    "  movl 0x64(%eax), %eax\n"
    "  testl %eax, %eax\n"
    "  je 1f\n"
    "  jmp *%eax\n"
    "1:\n"
    "  jmp " QV_SYMBOL(qvoos_enter_unbound) "\n"
    QV_END(QVoplck_EnterBreakpointImpl)
    ".p2align 4\n"
    QV_FUNCTION(QVoplck_ExitBreakpointImpl)
    "  movl 4(%esp), %eax\n"
    "  testl %eax, %eax\n"
    "  je 1f\n"
    "  movl 0x68(%eax), %eax\n"
    "  testl %eax, %eax\n"
    "  je 1f\n"
    "  jmp *%eax\n"
    "1:\n"
    "  jmp " QV_SYMBOL(qvoos_exit_unbound) "\n"
    QV_END(QVoplck_ExitBreakpointImpl)
    QV_EXPORTED(QVoplck_EnterBreakpointImpl)
    QV_EXPORTED(QVoplck_ExitBreakpointImpl));
