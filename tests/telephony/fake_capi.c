/* A stand-in for the CAPI 2.0 library: the seven entry points the program uses, plus
 * controls for the tests to script indications, failures and time-outs and to read back
 * every call. Built a second time without capi20_waitformessage.
 *
 * For trying the real program: FAKE_CAPI_SCRIPT=<file> queues the messages of a file (one
 * per line, bytes in hex, '#' starts a comment) when the program registers, and
 * FAKE_CAPI_NOT_INSTALLED=1 makes the driver report itself not installed. */

#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#define QUEUE_EMPTY 0x1104u
#define ILLEGAL_APPL_ID 0x1101u
/* Capacity limits: enqueue silently drops messages once MAX_QUEUE are pending, puts past MAX_PUTS
   are logged but not kept, and the call log stops growing at LOG_SIZE - 1 characters. */
#define MAX_QUEUE 256
#define MAX_PUTS 256
#define LOG_SIZE 65536

/* A heap copy of one message. Its bytes belong to the queue slot or to puts_seen until
   capi20_get_message or fake_capi_reset frees them. */
struct message {
    unsigned char* bytes;
    unsigned length;
};

/* This one mutex guards every static below. `queued` is broadcast whenever a message is queued or
   a wait failure is set, so a thread in capi20_waitformessage re-checks both. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queued = PTHREAD_COND_INITIALIZER;

/* A ring buffer: queue_head is the oldest message and queue_count the number pending, so new
   messages go into slot (head + count) % MAX_QUEUE. For example, head 255 with count 2 puts the
   next message into slot 1. */
static struct message queue[MAX_QUEUE];
static int queue_head, queue_count;
/* capi20_get_message hands out this one buffer, zeroing and refilling it on each call, so a
   pointer it returned holds its message only until the next get. */
static unsigned char current[65536];

static struct message puts_seen[MAX_PUTS];
static int put_count;

static char call_log[LOG_SIZE];
static size_t log_length;

/* The scripted results of the entry points, where 0 means success. The fake_capi_set_* controls
   change them, and fake_capi_reset sets most of them back. */
static unsigned installed_result;
static int version_ok = 1;
static unsigned version[4] = {2, 0, 3, 1};
static unsigned register_result;
static unsigned next_appl_id = 1;
static unsigned registered_id;
static unsigned listen_result;
static int confirm_listen = 1;
static int confirm_stop = 1;
static unsigned wait_failure;
/* waiting counts the threads inside capi20_waitformessage right now, and release_while_waiting
   latches once capi20_release runs while that count is above zero. The time-out fields keep the
   smallest and largest time-out seen in microseconds, with -1 for a NULL time-out, and wait_count
   counts all waits. */
static int waiting;
static int release_while_waiting;
static long smallest_timeout_us = -1;
static long largest_timeout_us = -1;
static int wait_count;

static void log_call(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Appends one formatted entry to call_log. vsnprintf returns the length it wanted rather than the
   length it wrote, so log_length is clamped. With 10 bytes left and a 20-character entry, 9
   characters are stored, log_length becomes LOG_SIZE - 1, and every later call adds nothing. */
static void log_call(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (log_length < LOG_SIZE - 1) {
        int n = vsnprintf(call_log + log_length, LOG_SIZE - log_length, format, args);
        if (n > 0)
            log_length += (size_t)n;
        if (log_length > LOG_SIZE - 1)
            log_length = LOG_SIZE - 1;
    }
    va_end(args);
}

/* Callers must already hold `lock`. A zero-length message still gets a one-byte allocation, so the
   slot always has a pointer that free accepts. */
static void enqueue(const unsigned char* bytes, unsigned length) {
    if (queue_count == MAX_QUEUE)
        return;
    struct message* slot = &queue[(queue_head + queue_count) % MAX_QUEUE];
    slot->bytes = malloc(length ? length : 1);
    memcpy(slot->bytes, bytes, length);
    slot->length = length;
    ++queue_count;
    pthread_cond_broadcast(&queued);
}

/* Builds a 14-byte confirmation that carries appl_id in bytes 2 and 3, low byte first, and queues
   it. Callers hold `lock`. */
static void enqueue_listen_conf(unsigned appl_id) {
    unsigned char conf[14] = {14,
                              0,
                              (unsigned char)(appl_id & 0xFF),
                              (unsigned char)(appl_id >> 8),
                              0x05,
                              0x81,
                              1,
                              0,
                              1,
                              0,
                              0,
                              0,
                              0,
                              0};
    enqueue(conf, sizeof conf);
}

/* Runs under `lock` from capi20_register, so every successful registration queues the script's
   messages again. Each line is read as hex pairs until '#', the end of the line or the first
   non-hex text. Because " %2x" reads at most two digits, "0e00" and "0e 00" both give two bytes.
   Lines without bytes are skipped, and a line longer than fgets' buffer is split into several
   messages. */
static void load_script(void) {
    const char* path = getenv("FAKE_CAPI_SCRIPT");
    if (!path || !*path)
        return;
    FILE* file = fopen(path, "r");
    if (!file)
        return;
    char line[8192];
    while (fgets(line, sizeof line, file)) {
        unsigned char bytes[2048];
        unsigned length = 0;
        const char* p = line;
        while (*p && *p != '#' && length < sizeof bytes) {
            unsigned value;
            int used;
            if (sscanf(p, " %2x%n", &value, &used) != 1)
                break;
            bytes[length++] = (unsigned char)value;
            p += used;
        }
        if (length > 0)
            enqueue(bytes, length);
    }
    fclose(file);
}

/* ---- the library's entry points ---------------------------------------------------------- */

unsigned capi20_isinstalled(void) {
    /* FAKE_CAPI_NOT_INSTALLED starting with '1' overrides the scripted result with 0x1009, the
       code the tests use for a driver that is not installed. */
    pthread_mutex_lock(&lock);
    log_call("isinstalled\n");
    unsigned result = installed_result;
    const char* not_installed = getenv("FAKE_CAPI_NOT_INSTALLED");
    if (not_installed && *not_installed == '1')
        result = 0x1009;
    pthread_mutex_unlock(&lock);
    return result;
}

unsigned char* capi20_get_version(unsigned controller, unsigned char* buffer) {
    pthread_mutex_lock(&lock);
    log_call("get_version %u\n", controller);
    unsigned char* result = NULL;
    /* The four unsigned values are copied as they are, so the caller's buffer must hold sizeof
       version bytes. When version_ok is 0, the call returns NULL and leaves the buffer untouched. */
    if (version_ok) {
        memcpy(buffer, version, sizeof version);
        result = buffer;
    }
    pthread_mutex_unlock(&lock);
    return result;
}

unsigned capi20_register(unsigned max_logical_connections, unsigned max_b_data_blocks,
                         unsigned max_b_data_length, unsigned* appl_id) {
    pthread_mutex_lock(&lock);
    log_call("register %u %u %u\n", max_logical_connections, max_b_data_blocks, max_b_data_length);
    unsigned result = register_result;
    /* Only a successful registration hands out an id and advances next_appl_id, giving 1, 2, 3 and
       so on after a reset. A failure leaves *appl_id as the caller set it. */
    if (result == 0) {
        registered_id = next_appl_id++;
        *appl_id = registered_id;
        load_script();
    }
    pthread_mutex_unlock(&lock);
    return result;
}

unsigned capi20_release(unsigned appl_id) {
    pthread_mutex_lock(&lock);
    log_call("release %u\n", appl_id);
    /* Release always succeeds. It only clears registered_id when the ids match, and from then on
       gets with that id fail with ILLEGAL_APPL_ID. */
    if (waiting > 0)
        release_while_waiting = 1;
    if (appl_id == registered_id)
        registered_id = 0;
    pthread_mutex_unlock(&lock);
    return 0;
}

unsigned capi20_put_message(unsigned appl_id, unsigned char* message) {
    pthread_mutex_lock(&lock);
    /* The message length is its first two bytes, low byte first. Bytes 4 and 5 go into the log, so
       one put appears as, for example, "put 1 05/80". */
    unsigned length = (unsigned)message[0] | ((unsigned)message[1] << 8);
    log_call("put %u %02x/%02x\n", appl_id, message[4], message[5]);
    if (put_count < MAX_PUTS) {
        puts_seen[put_count].bytes = malloc(length ? length : 1);
        memcpy(puts_seen[put_count].bytes, message, length);
        puts_seen[put_count].length = length;
        ++put_count;
    }
    unsigned result = 0;
    /* For command 05/80, which is at least 16 bytes long so that bytes 12 to 15 exist, non-zero
       bytes 12 to 15 switch listening on. That request returns listen_result and is confirmed only
       if it succeeds and confirm_listen is set. All-zero bytes switch listening off, return 0 and
       are confirmed only when confirm_stop is set. */
    if (message[4] == 0x05 && message[5] == 0x80 && length >= 16) {
        int listen = message[12] | message[13] | message[14] | message[15];
        if (listen) {
            result = listen_result;
            if (result == 0 && confirm_listen)
                enqueue_listen_conf(appl_id);
        } else if (confirm_stop) {
            enqueue_listen_conf(appl_id);
        }
    }
    pthread_mutex_unlock(&lock);
    return result;
}

unsigned capi20_get_message(unsigned appl_id, unsigned char** buffer) {
    pthread_mutex_lock(&lock);
    log_call("get %u\n", appl_id);
    unsigned result = 0;
    /* Id 0 is refused even though registered_id is 0 after a release, so a get after release
       fails. */
    if (appl_id == 0 || appl_id != registered_id) {
        result = ILLEGAL_APPL_ID;
    } else if (queue_count == 0) {
        result = QUEUE_EMPTY;
    } else {
        struct message* front = &queue[queue_head];
        /* Zeroing first means bytes past the message's own length read as zero rather than as
           leftovers of an earlier, longer message. */
        memset(current, 0, sizeof current);
        memcpy(current, front->bytes, front->length);
        free(front->bytes);
        queue_head = (queue_head + 1) % MAX_QUEUE;
        --queue_count;
        *buffer = current;
    }
    pthread_mutex_unlock(&lock);
    return result;
}

#ifndef FAKE_CAPI_WITHOUT_WAIT
unsigned capi20_waitformessage(unsigned appl_id, struct timeval* timeout) {
    pthread_mutex_lock(&lock);
    ++waiting;
    ++wait_count;
    /* A NULL time-out is kept as -1 and means waiting without end. The smallest value is replaced
       while it is still -1, so one NULL wait followed by 250 ms waits ends with smallest at
       250000. */
    long us = timeout ? timeout->tv_sec * 1000000L + timeout->tv_usec : -1;
    if (smallest_timeout_us < 0 || us < smallest_timeout_us)
        smallest_timeout_us = us;
    if (us > largest_timeout_us)
        largest_timeout_us = us;

    struct timespec deadline;
    /* The deadline is absolute and on CLOCK_REALTIME, the clock a default condition variable
       measures against. For example, 0.9 s into a second plus 250000 µs gives 1.15e9 ns, which
       carries to the next second with 150000000 ns. */
    clock_gettime(CLOCK_REALTIME, &deadline);
    if (us >= 0) {
        deadline.tv_sec += us / 1000000L;
        deadline.tv_nsec += (us % 1000000L) * 1000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
    }
    unsigned result = 0;
    /* A set wait_failure wins over pending messages, and other wake-ups simply loop, so only a
       failure, a queued message or the deadline ends the wait. */
    for (;;) {
        if (wait_failure) {
            result = wait_failure;
            break;
        }
        if (queue_count > 0) {
            result = 0;
            break;
        }
        int rc = us >= 0 ? pthread_cond_timedwait(&queued, &lock, &deadline)
                         : pthread_cond_wait(&queued, &lock);
        if (rc == ETIMEDOUT) {
            result = QUEUE_EMPTY;
            break;
        }
    }
    /* Like select(): the time-out given comes back changed. */
    if (timeout) {
        timeout->tv_sec = 0;
        timeout->tv_usec = 0;
    }
    /* Waits that time out are not logged, so a thread waking every quarter second does not flood
       the log. Tests can then expect only "wait 1 -> …" entries after the last put. */
    if (result != QUEUE_EMPTY)
        log_call("wait %u -> %x\n", appl_id, result);
    --waiting;
    pthread_mutex_unlock(&lock);
    return result;
}
#endif

/* ---- controls for the tests --------------------------------------------------------------- */

void fake_capi_reset(void) {
    /* Frees every queued and recorded message and restores the scripted results, counters and
       time-outs. Tests call it before each test, so ids start at 1 again. */
    pthread_mutex_lock(&lock);
    while (queue_count > 0) {
        free(queue[queue_head].bytes);
        queue_head = (queue_head + 1) % MAX_QUEUE;
        --queue_count;
    }
    for (int i = 0; i < put_count; ++i)
        free(puts_seen[i].bytes);
    put_count = 0;
    log_length = 0;
    call_log[0] = '\0';
    installed_result = 0;
    version_ok = 1;
    register_result = 0;
    next_appl_id = 1;
    registered_id = 0;
    listen_result = 0;
    confirm_listen = 1;
    confirm_stop = 1;
    wait_failure = 0;
    release_while_waiting = 0;
    smallest_timeout_us = -1;
    largest_timeout_us = -1;
    wait_count = 0;
    pthread_mutex_unlock(&lock);
}

void fake_capi_set_installed(unsigned result) {
    pthread_mutex_lock(&lock);
    installed_result = result;
    pthread_mutex_unlock(&lock);
}

void fake_capi_set_version(int ok, unsigned capi_major, unsigned capi_minor,
                           unsigned manufacturer_major, unsigned manufacturer_minor) {
    pthread_mutex_lock(&lock);
    version_ok = ok;
    version[0] = capi_major;
    version[1] = capi_minor;
    version[2] = manufacturer_major;
    version[3] = manufacturer_minor;
    pthread_mutex_unlock(&lock);
}

void fake_capi_set_register(unsigned result, unsigned next_id) {
    pthread_mutex_lock(&lock);
    register_result = result;
    /* next_id is the id the next successful capi20_register hands out. */
    next_appl_id = next_id;
    pthread_mutex_unlock(&lock);
}

/* The result of the LISTEN_REQ that switches listening on, and whether the two kinds of
 * LISTEN_REQ are confirmed with a LISTEN_CONF. */
void fake_capi_set_listen(unsigned result, int confirm, int confirm_stop_request) {
    pthread_mutex_lock(&lock);
    listen_result = result;
    confirm_listen = confirm;
    confirm_stop = confirm_stop_request;
    pthread_mutex_unlock(&lock);
}

void fake_capi_queue(const unsigned char* bytes, unsigned length) {
    pthread_mutex_lock(&lock);
    enqueue(bytes, length);
    pthread_mutex_unlock(&lock);
}

/* Every wait from now on fails with this result (0: waits work again). */
void fake_capi_fail_wait(unsigned result) {
    pthread_mutex_lock(&lock);
    wait_failure = result;
    /* The broadcast lets a thread already blocked in capi20_waitformessage see the failure
       immediately rather than at its deadline. */
    pthread_cond_broadcast(&queued);
    pthread_mutex_unlock(&lock);
}

/* The calls so far, one a line; returns the length the whole log needs. */
unsigned fake_capi_log(char* buffer, unsigned size) {
    pthread_mutex_lock(&lock);
    if (size > 0) {
        /* Copies at most size - 1 characters plus a terminating NUL and returns the full length. A
           log of 100 characters with size 50 gives 49 characters and returns 100, so the caller
           can call again with a larger buffer. */
        size_t n = log_length < size - 1 ? log_length : size - 1;
        memcpy(buffer, call_log, n);
        buffer[n] = '\0';
    }
    unsigned length = (unsigned)log_length;
    pthread_mutex_unlock(&lock);
    return length;
}

int fake_capi_put_count(void) {
    pthread_mutex_lock(&lock);
    int n = put_count;
    pthread_mutex_unlock(&lock);
    return n;
}

/* Copies the index-th message put; returns its length (0 when there is none). */
unsigned fake_capi_put(int index, unsigned char* buffer, unsigned size) {
    pthread_mutex_lock(&lock);
    unsigned length = 0;
    if (index >= 0 && index < put_count) {
        length = puts_seen[index].length;
        /* Copies at most `size` bytes but returns the full length, so a return value larger than
           `size` shows that the copy was cut. */
        memcpy(buffer, puts_seen[index].bytes, length < size ? length : size);
    }
    pthread_mutex_unlock(&lock);
    return length;
}

int fake_capi_pending(void) {
    pthread_mutex_lock(&lock);
    int n = queue_count;
    pthread_mutex_unlock(&lock);
    return n;
}

int fake_capi_waiting(void) {
    pthread_mutex_lock(&lock);
    int n = waiting;
    pthread_mutex_unlock(&lock);
    return n;
}

int fake_capi_released_while_waiting(void) {
    pthread_mutex_lock(&lock);
    int flag = release_while_waiting;
    pthread_mutex_unlock(&lock);
    return flag;
}

/* Time-outs given to the waits so far, in microseconds (-1: none yet, or no time-out). */
void fake_capi_timeouts(long* smallest, long* largest, int* count) {
    pthread_mutex_lock(&lock);
    *smallest = smallest_timeout_us;
    *largest = largest_timeout_us;
    *count = wait_count;
    pthread_mutex_unlock(&lock);
}
