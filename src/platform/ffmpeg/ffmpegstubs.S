/* The FFmpeg functions the program calls, as small entry points of its own that open the
 * libraries at their first call (ffmpegloader.cpp). Each entry jumps through its slot; a slot
 * first holds a stub that asks the loader for the function, with every argument register kept,
 * and then holds the function itself. Hidden: the libraries' own calls between themselves
 * never come here. */

    .macro ffmpeg_entry name, index
    .text
    .globl \name
    .hidden \name
    .type \name, @function
    .p2align 4
\name:
    endbr64
    jmp *vellumcast_ffmpeg_slots+8*\index(%rip)
    .size \name, .-\name
    .p2align 4
vellumcast_ffmpeg_first_\name:
    endbr64
    movl $\index, %r11d
    jmp vellumcast_ffmpeg_load_and_go
    .endm

#define FFMPEG_FUNCTION(library, name) ffmpeg_entry name, __COUNTER__
#include "platform/ffmpeg/ffmpegfunctions.def"
#undef FFMPEG_FUNCTION

    .text
    .p2align 4
    .type vellumcast_ffmpeg_load_and_go, @function
vellumcast_ffmpeg_load_and_go:
    /* Called in place of a function: the arguments are in the registers, %al counts the vector
     * registers of a variadic call; all are put back before the jump. */
    pushq %rbp
    movq %rsp, %rbp
    subq $192, %rsp
    movq %rdi, 0(%rsp)
    movq %rsi, 8(%rsp)
    movq %rdx, 16(%rsp)
    movq %rcx, 24(%rsp)
    movq %r8, 32(%rsp)
    movq %r9, 40(%rsp)
    movq %rax, 48(%rsp)
    movdqu %xmm0, 64(%rsp)
    movdqu %xmm1, 80(%rsp)
    movdqu %xmm2, 96(%rsp)
    movdqu %xmm3, 112(%rsp)
    movdqu %xmm4, 128(%rsp)
    movdqu %xmm5, 144(%rsp)
    movdqu %xmm6, 160(%rsp)
    movdqu %xmm7, 176(%rsp)
    movl %r11d, %edi
    call vellumcast_ffmpeg_resolve
    movq %rax, %r11
    movq 0(%rsp), %rdi
    movq 8(%rsp), %rsi
    movq 16(%rsp), %rdx
    movq 24(%rsp), %rcx
    movq 32(%rsp), %r8
    movq 40(%rsp), %r9
    movq 48(%rsp), %rax
    movdqu 64(%rsp), %xmm0
    movdqu 80(%rsp), %xmm1
    movdqu 96(%rsp), %xmm2
    movdqu 112(%rsp), %xmm3
    movdqu 128(%rsp), %xmm4
    movdqu 144(%rsp), %xmm5
    movdqu 160(%rsp), %xmm6
    movdqu 176(%rsp), %xmm7
    movq %rbp, %rsp
    popq %rbp
    jmp *%r11
    .size vellumcast_ffmpeg_load_and_go, .-vellumcast_ffmpeg_load_and_go

    /* The slots, in the order of the list; the loader fills them. */
    .data
    .p2align 3
    .globl vellumcast_ffmpeg_slots
    .hidden vellumcast_ffmpeg_slots
vellumcast_ffmpeg_slots:
#define FFMPEG_FUNCTION(library, name) .quad vellumcast_ffmpeg_first_##name
#include "platform/ffmpeg/ffmpegfunctions.def"
#undef FFMPEG_FUNCTION

    .section .note.GNU-stack,"",@progbits
