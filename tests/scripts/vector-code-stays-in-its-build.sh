#!/bin/bash
# Checks the plug-in's compiled objects: every function holding AVX or AVX-512 instructions is
# either an entry point of the build for that instruction set (a name in an avx2 or avx512
# namespace) or private to its file. A shared symbol with such code (an inline function or a
# template the file instantiated) has twins in other files, and the linker keeps whichever it
# meets first: were that the vector one, the portable build would call it, and a processor
# without those instructions would stop there.
set -euo pipefail
dir=${1:?usage: $0 directory-of-object-files}

bad=0
checked=0
while IFS= read -r -d '' object; do
    checked=$((checked + 1))
    declare -A shared=()
    while read -r type name; do
        case $type in T|W|V|u|i) shared[$name]=1 ;; esac
    done < <(nm --defined-only "$object" | awk '{ print $(NF - 1), $NF }')
    while read -r name; do
        [[ -n ${shared[$name]:-} ]] || continue
        plain=$(c++filt "$name")
        [[ $plain == *"::avx2::"* || $plain == *"::avx512::"* ]] && continue
        echo "$(basename "$object"): shared function with vector instructions: $plain"
        bad=1
    done < <(objdump -d --no-show-raw-insn "$object" \
        | awk '/^[0-9a-f]+ <.*>:$/ { name = substr ($2, 2, length ($2) - 3); next }
               /\tv[a-z0-9]+ .*%[xyz]mm/ && name != "" { print name; name = "" }')
    unset shared
done < <(find "$dir" -name '*.o' -print0)

[[ $checked -gt 0 ]] || { echo "no object files under $dir"; exit 1; }
[[ $bad == 0 ]] && echo "$checked objects: every function with AVX or AVX-512 code stays in its build"
exit $bad
