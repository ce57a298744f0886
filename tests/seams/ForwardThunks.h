/* Included by a seam's thunk file (assembler, x86-64): FORWARD(name) defines and exports the function name
   as a jump through the pointer seam_real_<name>, which the seam's C++ side defines and fills. The jump
   leaves every argument register and the stack as the caller set them. */
#define FORWARD(name)                                   \
    .text;                                              \
    .p2align 4;                                         \
    .globl name;                                        \
    .def name; .scl 2; .type 32; .endef;                \
name:                                                   \
    jmp *seam_real_##name(%rip);                        \
    .section .drectve, "yn";                            \
    .ascii " -export:" #name;                           \
    .text;
