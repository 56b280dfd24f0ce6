# The same operands in a function that realigns its stack to 16 bytes first, as the 32-bit
# Windows build's compiler does (-mstackrealign): safe.
  .text
  .globl _spill
_spill:
  pushl %ebp
  movl %esp, %ebp
  andl $-16, %esp
  subl $64, %esp
  movapd %xmm0, 16(%esp)
  mulpd 32(%esp), %xmm1
  movsd %xmm1, (%esp)
  movl %ebp, %esp
  popl %ebp
  ret
