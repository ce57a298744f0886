#!/usr/bin/env bash
# Fails when the 32-bit Tarnwick.exe imports a function that Windows XP's system DLLs lack: such a program
# does not even start there (msvcrt.dll there has none of the "_s" functions either). Newer functions are
# bound by name at run time instead.
set -euo pipefail
exe=${1:?usage: check-imports.sh Tarnwick.exe}
newer='^(GetTickCount64|K32[A-Za-z]+|[A-Za-z]*SRWLock[A-Za-z]*|[A-Za-z]*ConditionVariable[A-Za-z]*|InitOnce[A-Za-z]*|CreateEventEx[AW]|CreateMutexEx[AW]|CreateSemaphoreEx[AW]|GetThreadId|QueryFullProcessImageName[AW]|CancelIoEx|GetFinalPathNameByHandle[AW]|LocaleNameToLCID|GetLocaleInfoEx|SetThreadErrorMode|RegDeleteTree[AW]|RegGetValue[AW]|Dwm[A-Za-z]+|TaskDialog[A-Za-z]*|BufferedPaint[A-Za-z]*|BeginBufferedPaint|GetThemeBitmap|Wow64[A-Za-z]+|Power[A-Z][A-Za-z]+|KeGetCurrentProcessorNumberEx|GetCurrentProcessorNumber|InitializeCriticalSectionEx|FlsAlloc|GetErrorMode|[A-Za-z0-9_]+_s)$'
found=$(i686-w64-mingw32-objdump -p "$exe" | sed -n '/The Import Tables/,/The Export Tables/p' \
  | awk '/DLL Name/ {dll=$3} /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print dll ":" $3}' \
  | awk -F: -v re="$newer" '$2 ~ re')
if [ -n "$found" ]; then
  echo "check-imports: $exe imports functions Windows XP does not have:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-imports: $exe imports only what Windows XP has"
