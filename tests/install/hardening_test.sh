#!/usr/bin/env bash
# The program carries Debian's hardening, read from the unstripped build output:
# hardening-check for RELRO and immediate binding; for what the tool cannot see in a static
# program (it looks for an undefined __stack_chk_fail, which a static program defines, and
# the static C library carries no CET property), the objects the program is linked from:
# not linked yet, each of their calls to __stack_chk_fail is a relocation against it on any
# CPU, so their symbol and relocation tables show that our functions that hold arrays on
# the stack check the canary; the compile options in the program's debug information back
# that up. On x86 the disassembly shows that every global function of ours begins with an
# endbr landing pad. Where the compiler has no stack protector (STACK_PROTECTOR 0: GCC for
# Alpha and PA-RISC) no unit of ours may ask for it either, and no function of ours checks a
# canary.
# Usage: hardening_test.sh PROGRAM OBJDUMP PROCESSOR STACK_PROTECTOR OBJECTS...
set -euo pipefail
program=$1 objdump=$2 processor=$3 stack_protector=$4
shift 4
# CMake passes a target's objects as one ;-separated argument.
objects=()
for list in "$@"; do IFS=';' read -ra some <<<"$list"; objects+=("${some[@]}"); done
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

# The functions in symbol tables (objdump -t): F symbols, the name last after the tab.
functions() {
  "$objdump" -t "$@" | awk -F'\t' '$1 ~ / F [^ ]+$/ {n = split($2, f, " "); print f[n]}' | sort -u
}
ours() { grep -xE '_ZN6sphere.*|main' || true; }
in_program=$(functions "$program")
# The objects must be all of ours the program holds: a library left out of the list given
# here would go unread.
unread=$(comm -23 <(ours <<<"$in_program") <(functions "${objects[@]}" | ours))
if [[ -n $unread ]]; then
  echo "functions of ours in the program that none of the objects given defines:"; echo "$unread"; failed=1
fi

# Functions (mangled names) that call the stack protector's failure handler, __stack_chk_fail
# (__stack_chk_fail_local from 32-bit x86's position-independent code): those whose bytes,
# from the symbol table's address and size, hold a relocation against it in their section.
# objdump -rt prints each object's symbols before its relocations. On 64-bit POWER's ELFv1 a
# function's symbol is its descriptor in .opd, whose relocation there names the code's
# section and offset.
callers=$("$objdump" -rt "${objects[@]}" | awk '
  function number(hex,  n, i) {
    for (i = 1; i <= length(hex); i++) n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
    return n
  }
  function object_done(  i, j, code) {
    for (i = 1; i <= count; i++) {
      if (in_section[i] == ".opd" && start[i] in opd_section) {
        code = opd_code[start[i]]; in_section[i] = opd_section[start[i]]
        end[i] = code + end[i] - start[i]; start[i] = code
      }
    }
    for (j = 1; j <= calls; j++)
      for (i = 1; i <= count; i++)
        if (in_section[i] == call_section[j] && start[i] <= call_offset[j] && call_offset[j] < end[i]) print name[i]
    count = 0; calls = 0; split("", opd_section); split("", opd_code)
  }
  /:[ \t]+file format / {object_done(); section = ""; next}
  /^RELOCATION RECORDS FOR \[/ {section = substr($4, 2, length($4) - 3); next}
  split($0, part, "\t") == 2 && part[1] ~ / F [^ ]+$/ {
    n = split(part[1], left, " "); m = split(part[2], right, " "); count++
    in_section[count] = left[n]; start[count] = number(left[1])
    end[count] = start[count] + number(right[1]); name[count] = right[m]
  }
  section != "" && $3 ~ /^__stack_chk_fail(_local)?([-+]|$)/ {
    calls++; call_section[calls] = section; call_offset[calls] = number($1)
  }
  section == ".opd" && $2 == "R_PPC64_ADDR64" {
    n = split($3, target, "+"); opd_section[number($1)] = target[1]
    opd_code[number($1)] = n > 1 ? number(substr(target[2], 3)) : 0
  }
  END {object_done()}' | sort -u)
protected=$(comm -12 <(echo "$callers") <(echo "$in_program"))
checking=$(grep -c '^_ZN6sphere' <<<"$protected" || true)
echo "$checking of our functions check the stack canary"
if ((stack_protector)); then
  # PutText and RealToText build their texts in arrays on the stack.
  for function in _ZN6sphere7console7PutText _ZN6sphere7console10RealToText; do
    grep -q "^$function" <<<"$protected" || { echo "$function does not check the stack canary"; failed=1; }
  done
elif ((checking)); then
  echo "the compiler has no stack protector, yet functions of ours check a canary"; failed=1
fi

# Where the compiler records its options (GCC does with -g; clang records none unless asked),
# the last stack protector option of each compilation unit of ours (named from the source
# tree, "." by the prefix map) is the strong one, or -all. Binutils' readelf reads any CPU's
# program; LLVM's objdump reads no DWARF.
readelf --debug-dump=info --dwarf-depth=1 "$program" | awk -v wanted="$stack_protector" '
  function check(  n, i, option, last) {
    if (name !~ /^\.\// || producer !~ / -/) return
    recorded++; last = "none"; n = split(producer, option, " ")
    for (i = 1; i <= n; i++) if (option[i] ~ /^-f(no-)?stack-protector/) last = option[i]
    if (!wanted && last != "none") {
      print name " asks for a stack protector the compiler lacks (" last ")"; weak = 1
    } else if (wanted && last !~ /^-fstack-protector-(strong|all)$/) {
      print name " is compiled without -fstack-protector-strong (last: " last ")"; weak = 1
    }
  }
  /Compilation Unit @/ {check(); name = producer = ""}
  /DW_AT_name/ {name = $NF}
  /DW_AT_producer/ {producer = $0}
  END {check(); print recorded + 0 " compilation units of ours record their compile options"; exit weak}' ||
  failed=1

case $processor in
  x86_64) landing=endbr64 ;;
  i[3-6]86) landing=endbr32 ;;
  *) landing="" ;;
esac
if [[ -n $landing ]]; then
  disassembly=$("$objdump" -d --no-show-raw-insn "$program")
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
