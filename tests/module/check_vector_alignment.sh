#!/usr/bin/env bash
# Checks that no vector instruction of a Windows image (or object) can fault on the alignment
# of the Windows stack, which keeps 16 bytes on x86-64 and only 4 on i686, while 32- and 64-byte
# vectors' aligned moves need 32 and 64. The rule, instruction by instruction over the whole
# disassembly (our code and the runtime linked in):
#   1. no VEX or EVEX aligned or non-temporal move with a memory operand: vmovaps, vmovapd,
#      vmovdqa, vmovdqa32, vmovdqa64, vmovntps, vmovntpd, vmovntdq, vmovntdqa. Every other
#      VEX/EVEX memory operand needs no alignment, and the build's assembler writes the aligned
#      moves in their unaligned forms (cmake/compiler_flags.cmake), so none may remain;
#   2. with BITS 32, no legacy SSE instruction whose 16-byte memory operand must be aligned
#      (the aligned and non-temporal moves, packed arithmetic, logic, shuffles, conversions and
#      integer operations on xmm registers) addressing the stack (%esp or %ebp) in a function
#      that does not realign its stack pointer to 16 bytes or more first. On x86-64 the
#      calling convention keeps 16 bytes at every call, which is all these need.
# Lists every instruction that breaks the rule, with its function, and exits 1 when there is
# one.
#
#   check_vector_alignment.sh FILE 32|64
#   check_vector_alignment.sh --self-test   (the rule against fixtures, with the build's
#                                           assembler and its option; needs both mingw-w64
#                                           assemblers)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# find_objdump: the x86-64 objdump reads and disassembles images of both bitnesses.
find_objdump() {
  command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump ||
    command -v objdump || { echo "check_vector_alignment: no objdump found" >&2; return 1; }
}

# check FILE BITS: the rule on FILE; prints what breaks it.
check() {
  local file=$1 bits=$2 objdump
  objdump=$(find_objdump)
  "$objdump" -d --no-show-raw-insn "$file" | awk -v bits="$bits" -v file="$file" '
    function report(line) {
      print "check_vector_alignment: " file ": in " function_name ": " line
      broken++
    }
    # The operands of an AT&T line hold a memory operand when one is in parentheses or is a
    # bare address (not a register, an immediate or a mask).
    function has_memory(operands,    n, i, parts) {
      if (operands ~ /\(/) return 1
      n = split(operands, parts, ",")
      for (i = 1; i <= n; i++) {
        gsub(/[ {}]/, "", parts[i])
        if (parts[i] != "" && parts[i] !~ /^[%$]/ && parts[i] !~ /^(z|k[0-7]|%k[0-7])$/) return 1
      }
      return 0
    }
    # The functions that realign: an "and" of the stack pointer with a mask of 16 bytes or more.
    function flush_function() {
      if (pending_count > 0 && !realigned) {
        for (i = 1; i <= pending_count; i++) report(pending[i])
      }
      pending_count = 0
      realigned = 0
    }
    /^[0-9a-f]+ <.*>:$/ {
      flush_function()
      function_name = $2
      sub(/^</, "", function_name); sub(/>:$/, "", function_name)
      next
    }
    /^ *[0-9a-f]+:\t/ {
      line = $0
      sub(/^ *[0-9a-f]+:\t/, "", line)
      sub(/ *#.*$/, "", line)
      sub(/ *<[^>]*>$/, "", line)
      mnemonic = line; sub(/[ \t].*$/, "", mnemonic)
      operands = line; sub(/^[^ \t]+[ \t]*/, "", operands)
      if (mnemonic ~ /^(rep|lock|notrack|data16|addr32|bnd)$/) next
      if (mnemonic ~ /^and[lq]?$/ && operands ~ /^\$0x(f+)(f0|e0|c0|80|00),%[er]sp$/) realigned = 1
      if (mnemonic ~ /^vmov(aps|apd|dqa|dqa32|dqa64|ntps|ntpd|ntdq|ntdqa)$/ && has_memory(operands)) {
        report(line)
        next
      }
      if (bits == 32 && mnemonic !~ /^v/ && operands ~ /%xmm/ && operands ~ /\(%e(sp|bp)/ &&
          mnemonic !~ /^(movups|movupd|movdqu|lddqu|movq|movd|movlps|movlpd|movhps|movhpd|movddup|movss|movsd|pinsr[bwdq]|pextr[bwdq]|pmov[sz]x[a-z]+|cvtdq2pd|cvtps2pd|cvtpi2p[sd]|cvtp[sd]2pi|cvttp[sd]2pi|extractps|insertps|maskmovdqu)$/ &&
          mnemonic !~ /(ss|sd)$/) {
        pending[++pending_count] = line
      }
    }
    END {
      flush_function()
      exit broken > 0 ? 1 : 0
    }'
}

# self_test: each fixture assembled with and without the option, against what the rule must
# say of it.
self_test() {
  local scratch status=0
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/vector-alignment.XXXXXX")
  trap 'rm -rf "$scratch"' RETURN
  local bits as option expect fixture
  # BITS|FIXTURE|ASSEMBLER OPTION|EXPECTED ("ok" or "broken")
  local cases=(
    "64|vector_alignment_fixture_64.s||broken"
    "64|vector_alignment_fixture_64.s|-muse-unaligned-vector-move|ok"
    "32|vector_alignment_fixture_32.s||broken"
    "32|vector_alignment_fixture_32.s|-muse-unaligned-vector-move|broken"
    "32|vector_alignment_fixture_32_realigned.s|-muse-unaligned-vector-move|ok"
  )
  local entry
  for entry in "${cases[@]}"; do
    IFS='|' read -r bits fixture option expect <<<"$entry"
    if [ "$bits" = 64 ]; then as=x86_64-w64-mingw32-as; else as=i686-w64-mingw32-as; fi
    local object=$scratch/${fixture%.s}${option:+-unaligned}.o
    "$as" $option -o "$object" "$here/$fixture"
    local got=ok
    check "$object" "$bits" >"$scratch/out.txt" || got=broken
    echo "self-test: $fixture ${option:-(no option)}: $got"
    sed 's/^/    /' "$scratch/out.txt"
    if [ "$got" != "$expect" ]; then
      echo "check_vector_alignment: self-test: $fixture ${option:-without the option} gave" \
           "$got, not $expect" >&2
      status=1
    fi
  done
  return $status
}

if [ "${1:-}" = --self-test ]; then
  self_test
  exit
fi
file=${1:?usage: $0 FILE 32|64, or $0 --self-test}
bits=${2:?usage: $0 FILE 32|64}
case "$bits" in
  32 | 64) ;;
  *) echo "check_vector_alignment: BITS is 32 or 64, not $bits" >&2; exit 2 ;;
esac
check "$file" "$bits"
