#!/usr/bin/env bash
# The core library holds no writable object at namespace scope (nor a
# function-local static), and below src/driver no source includes the driver.
#   layering_check.sh CORE_LIBRARY SOURCE_DIRECTORY
set -euo pipefail
library=$1
sources=$2
status=0

# Objects in .data or .bss (thread-local too), less what the compiler and the
# sanitizers add on their own.
writable=$(objdump -t -C "$library" | grep ' O ' |
    grep -v -E 'DW\.ref|typeinfo|vtable|guard variable|VTT|__asan|__ubsan|__odr_asan|__sancov' |
    awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\./) {
               if ($i ~ /^\.(data|bss|tdata|tbss)/ && $i !~ /^\.data\.rel\.ro/) print
               break } }')
if [ -n "$writable" ]; then
    echo "writable objects in $library:"
    echo "$writable"
    status=1
fi

includes=$(cd "$sources" && grep -rn -E '#include "driver/' --include='*.cpp' --include='*.hpp' . |
    grep -v -E '^\./(driver/|main\.cpp:)' || true)
if [ -n "$includes" ]; then
    echo "the lower layers include the driver:"
    echo "$includes"
    status=1
fi
exit $status
