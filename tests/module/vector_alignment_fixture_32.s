# What a 32-bit Windows compiler that assumed 16 bytes of incoming stack alignment would emit:
# legacy SSE operands on the stack without realigning it first. The assembler's option turns
# the moves unaligned but not the packed arithmetic.
  .text
  .globl _spill
_spill:
  subl $60, %esp
  movapd %xmm0, 16(%esp)
  mulpd 32(%esp), %xmm1
  addsd 8(%esp), %xmm1
  movsd %xmm1, (%esp)
  addl $60, %esp
  ret
