#include "interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace vorlix_tool {

namespace {

// Only what a signal handler may touch: a fixed buffer and a flag.
char g_path[4096];
volatile sig_atomic_t g_armed = 0;
bool g_installed = false;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeAndResend(int signal) {
    if (g_armed) unlink(g_path);
    g_armed = 0;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);  // delivered when the handler returns, with its usual effect
}

void installOnce() {
    if (g_installed) return;
    g_installed = true;
    for (int signal : kSignals) {
        struct sigaction old {};
        sigaction(signal, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // e.g. nohup: keep ignoring it
        struct sigaction handler {};
        handler.sa_handler = removeAndResend;
        sigemptyset(&handler.sa_mask);
        for (int other : kSignals) sigaddset(&handler.sa_mask, other);
        sigaction(signal, &handler, nullptr);
    }
}

}  // namespace

void removeOnInterrupt(const std::string& path) {
    installOnce();
    g_armed = 0;
    if (path.size() >= sizeof g_path) return;  // too long to hold: not removed on a signal
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    g_armed = 1;
}

void forgetOnInterrupt() { g_armed = 0; }

}  // namespace vorlix_tool
