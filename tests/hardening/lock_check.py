#!/usr/bin/env python3
"""Looks at a built library file for ways to block: guarded statics, mutexes,
condition variables and the like. A host calls the library on its audio
thread, where any of them can cost a dropout.

  lock_check.py undefined NM LIBRARY
      fails when the shared library needs any such symbol from elsewhere;
  lock_check.py reachable OBJDUMP DLL
      fails when any such function or import is reachable by direct calls
      and jumps from the DLL's exported entries or from any function of the
      library's own code (whose address may travel in records and tables, so
      it counts as reachable too). The chain of calls is printed.
"""
import re
import subprocess
import sys

# Names that block or wait, as they appear in symbol and import tables (with
# or without the 32-bit Windows leading underscore and @N suffix).
BLOCKING = re.compile(
    r"__cxa_guard_"
    r"|pthread_(mutex|cond|rwlock|spin|barrier)_|pthread_once"
    r"|__gthread_|__gthr_"
    r"|^_*(mtx|cnd)_|call_once|__once_proxy"
    r"|_ZNSt5mutex|_ZNSt15recursive_mutex|_ZNSt18condition_variable|_ZNSt22condition_variable_any"
    r"|_ZNSt12shared_mutex|_ZNSt11timed_mutex"
    r"|^_*sem_(wait|timedwait)"
    r"|EnterCriticalSection|AcquireSRWLock|SleepConditionVariable"
    r"|WaitForSingleObject|WaitForMultipleObjects|WaitOnAddress|InitOnceExecuteOnce|InitOnceBeginInitialize"
)

# The library's own functions, by their mangled namespace.
OWN_CODE = re.compile(r"_ZN6vorlix")


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def check_undefined(nm, library):
    names = [line.split()[-1] for line in run(nm, "-D", "--undefined-only", library).splitlines() if line.strip()]
    if not names:
        sys.exit(f"{library}: no undefined symbols listed; is it a shared library?")
    blocking = [name for name in names if BLOCKING.search(name)]
    for name in blocking:
        print(f"{library} needs {name}")
    if blocking:
        return 1
    print(f"{library}: none of its {len(names)} undefined symbols blocks")
    return 0


def pe_tables(objdump, dll):
    """The image base, the exported entries' addresses by name, and each
    import address table slot's function name."""
    text = run(objdump, "-p", dll)
    base = int(re.search(r"^ImageBase\s+([0-9a-f]+)", text, re.M).group(1), 16)
    slot = 8 if re.search(r"^Magic\s+020b", text, re.M) else 4

    export_rvas = [int(m.group(1), 16) for m in re.finditer(r"^\s*\[\s*\d+\] \+base\[\s*\d+\] ([0-9a-f]+) Export RVA", text, re.M)]
    exports = {}
    names = text.split("[Ordinal/Name Pointer] Table", 1)
    if len(names) == 2:
        for m in re.finditer(r"^\s*\[\s*(\d+)\] (\S+)$", names[1].split("\n\n", 1)[0], re.M):
            exports[m.group(2)] = base + export_rvas[int(m.group(1))]

    imports = {}
    section = text.split("The Import Tables", 1)[-1].split("The Export Tables", 1)[0]
    # Each DLL: a row of five RVAs (the last is its first import address
    # slot), its name, then its members in slot order.
    for block in re.finditer(r"^ [0-9a-f]{8}\s+[0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} ([0-9a-f]{8})\n"
                             r"\s*\n\s*DLL Name: (\S+)\n\s*vma:.*\n((?:\s*[0-9a-f]+\s+\d+\s+\S+.*\n)*)", section, re.M):
        first = base + int(block.group(1), 16)
        members = [line.split()[2] for line in block.group(3).splitlines() if line.strip()]
        for i, name in enumerate(members):
            imports[first + i * slot] = f"{block.group(2)}!{name}"
    return exports, imports


def call_graph(objdump, dll, imports):
    """Functions by address (from the symbol labels of the disassembly) and,
    for each, the functions and imports its direct calls and jumps reach."""
    label = re.compile(r"^([0-9a-f]+) <(.+)>:$")
    # A call through an import slot: "*0xSLOT" on x86, "*0xD(%rip)  # SLOT <...>"
    # on x64 (whose jumps may carry a rex.W prefix).
    branch = re.compile(r"^\s*[0-9a-f]+:\s+(?:rex\.W )?(call|j[a-z]+)\s+"
                        r"(?:([0-9a-f]+) <|\*0x([0-9a-f]+)$|\*0x[0-9a-f]+\(%rip\)\s+# ([0-9a-f]+) <)")
    starts, names, targets = [], [], []
    for line in run(objdump, "-d", "--no-show-raw-insn", dll).splitlines():
        m = label.match(line)
        if m:
            starts.append(int(m.group(1), 16))
            names.append(m.group(2))
            targets.append(set())
            continue
        m = branch.match(line)
        if m and targets:
            slot = m.group(3) or m.group(4)
            if m.group(2):
                targets[-1].add(int(m.group(2), 16))
            elif int(slot, 16) in imports:
                targets[-1].add(imports[int(slot, 16)])
    return starts, names, targets


def enclosing(starts, address):
    """Index of the function whose code holds `address` (labels are sorted)."""
    low, high = 0, len(starts) - 1
    if high < 0 or address < starts[0]:
        return None
    while low < high:
        middle = (low + high + 1) // 2
        if starts[middle] <= address:
            low = middle
        else:
            high = middle - 1
    return low


def check_reachable(objdump, dll):
    exports, imports = pe_tables(objdump, dll)
    if not exports:
        sys.exit(f"{dll}: no exported entries found")
    starts, names, targets = call_graph(objdump, dll, imports)
    roots = {enclosing(starts, address): f"export {name}" for name, address in exports.items()}
    own = [i for i, name in enumerate(names) if OWN_CODE.search(name)]
    if not own:
        sys.exit(f"{dll}: no function of the library's own code is named; was the symbol table stripped?")
    for i in own:
        roots.setdefault(i, "own code")

    # Breadth first, remembering who reached whom, so a finding shows its path.
    came_from = {i: None for i in roots}
    queue = list(roots)
    findings = []
    while queue:
        i = queue.pop(0)
        if BLOCKING.search(names[i]):
            findings.append(i)
            continue
        for target in targets[i]:
            if isinstance(target, str):
                if BLOCKING.search(target) and target not in came_from:
                    came_from[target] = i
                    findings.append(target)
                continue
            j = enclosing(starts, target)
            if j is not None and j not in came_from:
                came_from[j] = i
                queue.append(j)

    def describe(node):
        return node if isinstance(node, str) else names[node]

    for finding in findings:
        chain, node = [], finding
        while node is not None:
            chain.append(describe(node))
            root, node = node, came_from[node]
        print(f"{dll}: {roots[root]} reaches {describe(finding)}:")
        print("    " + "\n    <- ".join(chain))
    reached = len([n for n in came_from if not isinstance(n, str)])
    if findings:
        return 1
    print(f"{dll}: {reached} of {len(names)} functions reachable from {len(exports)} exports and "
          f"{len(own)} functions of its own; none blocks")
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "undefined":
        return check_undefined(argv[2], argv[3])
    if len(argv) == 4 and argv[1] == "reachable":
        return check_reachable(argv[2], argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
