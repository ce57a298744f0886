#!/usr/bin/env bash
# Checks the import tables of Tarnwick.exe builds (32-bit and 64-bit, each given by its path):
# - Every DLL imported is one that Windows loads only from the system folder on every version the program
#   supports: ntdll (which the system maps into every process before any import is looked for), its known
#   DLLs (ADVAPI32, COMDLG32, GDI32, KERNEL32, OLE32, OLEAUT32, SHELL32, USER32), the C runtime (msvcrt,
#   which the toolchain links and which cannot be loaded later), and the two that come through the
#   manifest's side-by-side assemblies (COMCTL32, gdiplus). Any other DLL would be looked for
#   in the program's folder first, before the program's own code could stop it: such DLLs are
#   delay-loaded from the system folder instead.
# - The 32-bit build imports no function that Windows XP's system DLLs lack: such a program does not even
#   start there (msvcrt.dll there has none of the "_s" functions either). Newer functions are bound by name
#   at run time instead.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: check-imports.sh Tarnwick.exe..." >&2; exit 2; }
allowed='^(ntdll|advapi32|comdlg32|gdi32|kernel32|ole32|oleaut32|shell32|user32|msvcrt|comctl32|gdiplus)\.dll$'
newer='^(GetTickCount64|K32[A-Za-z]+|[A-Za-z]*SRWLock[A-Za-z]*|[A-Za-z]*ConditionVariable[A-Za-z]*|InitOnce[A-Za-z]*|CreateEventEx[AW]|CreateMutexEx[AW]|CreateSemaphoreEx[AW]|GetThreadId|QueryFullProcessImageName[AW]|CancelIoEx|GetFinalPathNameByHandle[AW]|LocaleNameToLCID|GetLocaleInfoEx|SetThreadErrorMode|RegDeleteTree[AW]|RegGetValue[AW]|Dwm[A-Za-z]+|TaskDialog[A-Za-z]*|BufferedPaint[A-Za-z]*|BeginBufferedPaint|GetThemeBitmap|Wow64[A-Za-z]+|Power[A-Z][A-Za-z]+|KeGetCurrentProcessorNumberEx|GetCurrentProcessorNumber|InitializeCriticalSectionEx|FlsAlloc|GetErrorMode|SetDefaultDllDirectories|SetDllDirectory[AW]|[A-Za-z0-9_]+_s)$'
failed=0
for exe in "$@"; do
  dump=$(objdump -p "$exe")
  dlls=$(echo "$dump" | sed -n '/The Import Tables/,/The Export Tables/p' | awk '/DLL Name/ {print tolower($3)}')
  [ -n "$dlls" ] || { echo "check-imports: $exe has no import table" >&2; failed=1; continue; }
  stray=$(echo "$dlls" | grep -Ev "$allowed" || true)
  if [ -n "$stray" ]; then
    echo "check-imports: $exe imports DLLs that Windows may look for in the program's folder:" >&2
    echo "$stray" >&2
    failed=1
  else
    echo "check-imports: $exe imports only system-folder DLLs:" $dlls
  fi
  if grep -q 'file format pei-i386' <<<"$dump"; then
    found=$(echo "$dump" | sed -n '/The Import Tables/,/The Export Tables/p' \
      | awk '/DLL Name/ {dll=$3} /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print dll ":" $3}' \
      | awk -F: -v re="$newer" '$2 ~ re')
    if [ -n "$found" ]; then
      echo "check-imports: $exe imports functions Windows XP does not have:" >&2
      echo "$found" >&2
      failed=1
    else
      echo "check-imports: $exe imports only what Windows XP has"
    fi
  fi
done
exit $failed
