/* rdmsr and wrmsr inside an exception scope of their own.
 *
 * gcc has no __try/__except, so these two leaf functions carry their own x64 unwind information: the
 * language handler is ntoskrnl's __C_specific_handler, and the scope table holds one record whose range
 * covers the single MSR instruction, whose filter is the constant EXCEPTION_EXECUTE_HANDLER (1) and whose
 * jump target returns 0. A fault therefore unwinds to the fault label on the same stack and the caller sees
 * 0; the functions keep no frame, so nothing else needs restoring.
 *
 * Microsoft x64 calling convention: ecx = MSR index, rdx = value pointer (read) or value (write). */

    .text

/* int KmSafeReadMsr(uint32_t msr, uint64_t* value) */
    .globl  KmSafeReadMsr
    .def    KmSafeReadMsr; .scl 2; .type 32; .endef
    .seh_proc KmSafeReadMsr
KmSafeReadMsr:
    .seh_endprologue
    movq    %rdx, %r8
.Lread_begin:
    rdmsr
.Lread_end:
    movl    %eax, %eax
    shlq    $32, %rdx
    orq     %rdx, %rax
    movq    %rax, (%r8)
    movl    $1, %eax
    ret
.Lread_fault:
    xorl    %eax, %eax
    ret
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long   1
    .rva    .Lread_begin
    .rva    .Lread_end
    .long   1
    .rva    .Lread_fault
    .text
    .seh_endproc

/* int KmSafeWriteMsr(uint32_t msr, uint64_t value) */
    .globl  KmSafeWriteMsr
    .def    KmSafeWriteMsr; .scl 2; .type 32; .endef
    .seh_proc KmSafeWriteMsr
KmSafeWriteMsr:
    .seh_endprologue
    movq    %rdx, %rax
    shrq    $32, %rdx
.Lwrite_begin:
    wrmsr
.Lwrite_end:
    movl    $1, %eax
    ret
.Lwrite_fault:
    xorl    %eax, %eax
    ret
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long   1
    .rva    .Lwrite_begin
    .rva    .Lwrite_end
    .long   1
    .rva    .Lwrite_fault
    .text
    .seh_endproc
