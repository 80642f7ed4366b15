// Stands in for the ALSA sequencer, which this machine's kernel lacks (no
// /dev/snd/seq), so that Qtractor, which will not start its engine without
// one, runs its audio engine on JACK. Preloaded into Qtractor alone: every
// sequencer call that takes a handle succeeds and does nothing; the queries
// find no other client or port, and no event ever arrives. The calls that
// only size or fill the caller's own structures stay the real library's.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

struct snd_seq_t;
struct snd_seq_event_t;

#define STANDIN extern "C" __attribute__((visibility("default")))

namespace {

int handleStorage;

// The read end of a pipe nobody writes: the one descriptor a caller polls,
// never ready.
int quietPipe[2] = {-1, -1};

}  // namespace

STANDIN int snd_seq_open(snd_seq_t** handle, const char*, int, int) {
    if (handle == nullptr) return -EINVAL;
    if (quietPipe[0] < 0 && pipe(quietPipe) != 0) return -errno;
    *handle = reinterpret_cast<snd_seq_t*>(&handleStorage);
    return 0;
}

// Client 128 is the first one an application gets from the real sequencer.
STANDIN int snd_seq_client_id(snd_seq_t*) { return 128; }

STANDIN int snd_seq_event_input(snd_seq_t*, snd_seq_event_t** event) {
    if (event != nullptr) *event = nullptr;
    return -EAGAIN;
}

STANDIN int snd_seq_poll_descriptors_count(snd_seq_t*, short) { return 1; }

STANDIN int snd_seq_poll_descriptors(snd_seq_t*, pollfd* descriptors, unsigned int space, short events) {
    if (descriptors == nullptr || space < 1) return 0;
    descriptors[0].fd = quietPipe[0];
    descriptors[0].events = events;
    descriptors[0].revents = 0;
    return 1;
}

// A queue's tempo skew of 1:1, as the real queue starts (the caller divides
// by the base).
STANDIN unsigned int snd_seq_queue_tempo_get_skew(const void*) { return 0x10000; }
STANDIN unsigned int snd_seq_queue_tempo_get_skew_base(const void*) { return 0x10000; }

// Done, with nothing to do.
#define SUCCEEDS(name, ...) \
    STANDIN int name(__VA_ARGS__) { return 0; }
SUCCEEDS(snd_seq_close, snd_seq_t*)
SUCCEEDS(snd_seq_set_client_name, snd_seq_t*, const char*)
SUCCEEDS(snd_seq_create_simple_port, snd_seq_t*, const char*, unsigned int, unsigned int)
SUCCEEDS(snd_seq_delete_simple_port, snd_seq_t*, int)
SUCCEEDS(snd_seq_get_port_info, snd_seq_t*, int, void*)
SUCCEEDS(snd_seq_set_port_info, snd_seq_t*, int, void*)
SUCCEEDS(snd_seq_alloc_queue, snd_seq_t*)
SUCCEEDS(snd_seq_free_queue, snd_seq_t*, int)
SUCCEEDS(snd_seq_control_queue, snd_seq_t*, int, int, int, snd_seq_event_t*)
SUCCEEDS(snd_seq_get_queue_status, snd_seq_t*, int, void*)
SUCCEEDS(snd_seq_get_queue_tempo, snd_seq_t*, int, void*)
SUCCEEDS(snd_seq_set_queue_tempo, snd_seq_t*, int, void*)
SUCCEEDS(snd_seq_set_queue_timer, snd_seq_t*, int, void*)
SUCCEEDS(snd_seq_event_input_pending, snd_seq_t*, int)
SUCCEEDS(snd_seq_event_output, snd_seq_t*, snd_seq_event_t*)
SUCCEEDS(snd_seq_event_output_direct, snd_seq_t*, snd_seq_event_t*)
SUCCEEDS(snd_seq_drain_output, snd_seq_t*)
SUCCEEDS(snd_seq_drop_input, snd_seq_t*)
SUCCEEDS(snd_seq_drop_output, snd_seq_t*)
SUCCEEDS(snd_seq_free_event, snd_seq_event_t*)
SUCCEEDS(snd_seq_remove_events, snd_seq_t*, void*)
SUCCEEDS(snd_seq_subscribe_port, snd_seq_t*, void*)
SUCCEEDS(snd_seq_unsubscribe_port, snd_seq_t*, void*)

// Nobody else is there.
#define FINDS_NONE(name, ...) \
    STANDIN int name(__VA_ARGS__) { return -ENOENT; }
FINDS_NONE(snd_seq_get_any_client_info, snd_seq_t*, int, void*)
FINDS_NONE(snd_seq_get_any_port_info, snd_seq_t*, int, int, void*)
FINDS_NONE(snd_seq_query_next_client, snd_seq_t*, void*)
FINDS_NONE(snd_seq_query_next_port, snd_seq_t*, void*)
FINDS_NONE(snd_seq_query_port_subscribers, snd_seq_t*, void*)
