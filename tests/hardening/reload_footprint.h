// What rounds of load, use and free of a library in one process leave
// behind, as a host loads and frees it on every project it opens and every
// rescan: the one check of the module library's reload test and the
// plug-ins' alike.
#pragma once

#include <functional>
#include <string>

namespace hardening {

// `rounds` rounds of `runRound` (what went wrong, or ""), with `path` not
// loaded before the first. The rounds up to `warmUpRounds` warm the host up
// (its first thread stack, its threads' heap arenas); after the last round
// the process holds no more memory (natively no more mappings, on Windows no
// fewer free TLS and FLS indices) than after them. Fails the running test
// if not, and reports both footprints.
void expectRoundsLeaveNothingBehind(const std::string& path, int rounds, int warmUpRounds,
                                    const std::function<std::string(int)>& runRound);

}  // namespace hardening
