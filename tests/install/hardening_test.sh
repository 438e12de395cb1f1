#!/usr/bin/env bash
# The program carries Debian's hardening, read from the unstripped build output:
# hardening-check for RELRO and immediate binding; the disassembly for what the tool cannot
# see in a static program (it looks for an undefined __stack_chk_fail, which a static
# program defines, and the static C library carries no CET property): our functions that
# hold arrays on the stack call __stack_chk_fail, and on x86 every global function of ours
# begins with an endbr landing pad.
# Usage: hardening_test.sh PROGRAM OBJDUMP PROCESSOR
set -euo pipefail
program=$1 objdump=$2 processor=$3
failed=0

report=$(hardening-check "$program" 2>&1 || true)
echo "$report"
expected=('Read-only relocations: yes' 'Immediate binding: yes')
# A plain static program (s390x) has no dynamic section: nothing is bound at run time, so
# there is no binding to make immediate.
if ! "$objdump" -p "$program" | grep -q '^Dynamic Section:'; then
  echo "no dynamic section: immediate binding does not apply"
  expected=('Read-only relocations: yes')
fi
for line in "${expected[@]}"; do
  grep -qF "$line" <<<"$report" || { echo "hardening-check does not say '$line'"; failed=1; }
done

disassembly=$("$objdump" -d --no-show-raw-insn "$program")

# The offset from gp of the global offset table's slot that holds __stack_chk_fail, where
# MIPS code finds the address it calls.
mips_slot() {
  local format word endian size vma offset symbols target gp
  format=$("$objdump" -f "$program" | sed -n 's/.*file format //p')
  case $format in elf64-*) word=8 ;; *) word=4 ;; esac
  case $format in *little*) endian=little ;; *) endian=big ;; esac
  read -r size vma offset < <("$objdump" -h "$program" | awk '$2 == ".got" {print $3, $4, $6}')
  symbols=$("$objdump" -t "$program")
  target=$(awk '$NF == "__stack_chk_fail" {print $1}' <<<"$symbols")
  gp=$(awk '$NF == "_gp" {print $1}' <<<"$symbols")
  [[ -n $size && -n $target && -n $gp ]] || return 0
  od -An -v -w"$word" -t "x$word" --endian="$endian" -j "$((16#$offset))" -N "$((16#$size))" "$program" |
    awk -v target="$target" '$1 == target && !found {print NR - 1; found = 1}' |
    while read -r index; do echo "$((16#$vma + index * word - 16#$gp))"; done
}
slot=""
if [[ $processor == mips* ]]; then
  slot=$(mips_slot)
  [[ -n $slot ]] || { echo "no slot of the global offset table holds __stack_chk_fail"; failed=1; }
fi

# Functions (mangled names) that call the stack protector's failure handler: a call to its
# symbol (LLVM's objdump writes the x86-64 call as callq; RISC-V's call is jal, or jalr
# after auipc where the linker could not shorten it; MIPS's is bal where the linker
# shortened it), or on MIPS the load of t9 from the handler's slot that jalr t9 then calls.
protected=$(awk -v slot="$slot" '
  /^[0-9a-f]+ <.*>:$/ {name = $2; t9_from_slot = 0}
  $2 ~ /^(callq?|bl|brasl|bal|jalr?)$/ && /<__stack_chk_fail/ {print name}
  slot != "" && $3 ~ /^t9,/ {t9_from_slot = $2 ~ /^l[wd]$/ && $3 == "t9," slot "(gp)"}
  t9_from_slot && $2 == "jalr" && $3 == "t9" {print name}' <<<"$disassembly" | tr -d '<>:' | sort -u)
echo "$(grep -c '^_ZN6sphere' <<<"$protected" || true) of our functions check the stack canary"
# PutText and RealToText build their texts in arrays on the stack.
for function in _ZN6sphere7console7PutText _ZN6sphere7console10RealToText; do
  grep -q "^$function" <<<"$protected" || { echo "$function does not check the stack canary"; failed=1; }
done

case $processor in
  x86_64) landing=endbr64 ;;
  i[3-6]86) landing=endbr32 ;;
  *) landing="" ;;
esac
if [[ -n $landing ]]; then
  # The first instruction of each global function of ours (local ones that nothing takes
  # the address of need no landing pad, and the compiler leaves it out there).
  globals=$(nm --defined-only "$program" | awk '$2 == "T" && ($3 ~ /^_ZN6sphere/ || $3 == "main") {print $3}' | sort -u)
  missing=$(awk -v landing="$landing" '
    FNR == NR {global[$1] = 1; next}
    /^[0-9a-f]+ <.*>:$/ {name = $2; gsub(/[<>:]/, "", name); first = name in global; next}
    first && /^ *[0-9a-f]+:/ {if ($0 !~ landing) print name; first = 0}' <(echo "$globals") - <<<"$disassembly")
  count=$(wc -l <<<"$globals")
  if [[ -n $missing ]]; then
    echo "global functions without $landing:"; echo "$missing"; failed=1
  else
    echo "all $count global functions of ours begin with $landing"
  fi
  ((count > 20)) || { echo "only $count global functions of ours found"; failed=1; }
fi
exit $failed
