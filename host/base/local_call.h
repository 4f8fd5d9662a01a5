// QVSIM_LOCAL marks a member function that only its own library calls. On
// ELF it is hidden, so that calls to it are direct: no PLT, and on 32-bit
// x86 no GOT register to set up, which keeps a hot caller a leaf. A PE
// library's own calls are direct anyway.
#pragma once

#if defined(__ELF__)
#define QVSIM_LOCAL [[gnu::visibility("hidden")]]
#else
#define QVSIM_LOCAL
#endif
