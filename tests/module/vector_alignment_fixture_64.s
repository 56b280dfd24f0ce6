# What an x86-64 Windows compiler may emit for AVX and AVX-512 vectors on the stack: aligned
# moves that fault unless the assembler writes them unaligned, and safe forms beside them.
  .text
  .globl spill
spill:
  subq $200, %rsp
  vmovapd %ymm0, 32(%rsp)
  vmovaps 64(%rsp), %zmm1
  vmovdqa64 %zmm2, 128(%rsp)
  vmovdqa (%rcx), %xmm3
  vaddpd 32(%rsp), %ymm0, %ymm0
  vmovupd %ymm0, 32(%rsp)
  vmovapd %ymm1, %ymm2
  movaps %xmm6, 16(%rsp)
  addq $200, %rsp
  ret
