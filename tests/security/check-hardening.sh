#!/bin/sh
# Reads a built program's headers and says which hardening it carries.
#
#   check-hardening.sh elf PROGRAM   PIE, full RELRO, stack canaries,
#                                    fortified libc calls, no executable stack
#   check-hardening.sh pe PROGRAM.exe ASLR (with relocations to move by),
#                                    high-entropy ASLR, DEP
#
# One line per property, PASS or FAIL; the exit code is 1 when any fails.
set -eu
kind=$1 program=$2
failed=0

report() { # report NAME OK DETAIL
  if [ "$2" = yes ]; then echo "PASS $1: $3"; else echo "FAIL $1: $3"; failed=1; fi
}

# matches TEXT REGEX: yes when a line of TEXT matches the extended REGEX.
matches() { if printf '%s\n' "$1" | grep -Eq "$2"; then echo yes; else echo no; fi; }

check_elf() {
  header=$(readelf -hW "$program")
  segments=$(readelf -lW "$program")
  dynamic=$(readelf -dW "$program")
  symbols=$(readelf --dyn-syms -W "$program")

  report pie "$(matches "$header" 'Type: *DYN')" \
    "$(printf '%s\n' "$header" | sed -n 's/^ *Type: *//p')"
  report relro "$(matches "$segments" GNU_RELRO)" "GNU_RELRO segment"
  report bind-now "$(matches "$dynamic" 'BIND_NOW|FLAGS_1.* NOW')" \
    "symbols bound at load, so the whole GOT is read-only (full RELRO)"
  report stack-protector "$(matches "$symbols" __stack_chk_fail)" \
    "calls __stack_chk_fail"
  report fortify "$(matches "$symbols" ' __[a-z_]+_chk(@|$)')" \
    "$(printf '%s\n' "$symbols" | grep -Eo '__[a-z_]+_chk' | grep -v stack_chk | sort -u | tr '\n' ' ')"
  stack=$(printf '%s\n' "$segments" | grep GNU_STACK || true)
  report nx-stack "$(matches "$stack" ' RW +0x')" "GNU_STACK flags: $(echo "$stack" | awk '{print $7}')"
}

check_pe() {
  headers=$(x86_64-w64-mingw32-objdump -p "$program")
  flags=$(printf '%s\n' "$headers" | sed -n 's/^DllCharacteristics[[:space:]]*//p')
  value=$((0x${flags:-0}))
  bit() { if [ $((value & $1)) -ne 0 ]; then echo yes; else echo no; fi; }
  report dynamic-base "$(bit 0x40)" "DllCharacteristics 0x$flags"
  report high-entropy-va "$(bit 0x20)" "DllCharacteristics 0x$flags"
  report nx-compat "$(bit 0x100)" "DllCharacteristics 0x$flags"
  # ASLR needs relocations to move the image by: a stripped .reloc makes
  # DYNAMIC_BASE an empty promise.
  relocs=$(printf '%s\n' "$headers" | grep 'Base Relocation Directory' | awk '{print $4}')
  report relocations "$(matches "$((0x${relocs:-0}))" '^[1-9]')" \
    "base relocation directory of 0x${relocs:-0} bytes"
}

case "$kind" in
  elf) check_elf ;;
  pe) check_pe ;;
  *) echo "usage: check-hardening.sh elf|pe PROGRAM" >&2; exit 2 ;;
esac
exit "$failed"
