/*
 * A keyboard and pointer for weston's headless backend, which has no input seat of its own,
 * played by a test script through a FIFO. Loaded with
 *   weston --backend=headless-backend.so --modules=/path/to/weston_test_seat.so
 * and the environment:
 *   VINDERA_SEAT_FIFO    the FIFO the script writes commands to, one a line:
 *                          type TEXT      types TEXT (letters, digits, space, a few signs)
 *                          key A+B+...    presses the keys together (Tab, Return, space,
 *                                         Escape, alt, ctrl, shift, a letter, F1..F12)
 *                          focus N        writes "N TITLE" (the window with the keyboard)
 *                          windows N      writes "N" and one line per mapped window title
 *   VINDERA_SEAT_STATUS  the file those answers go to (replaced whole at each answer)
 */

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>

#include <linux/input-event-codes.h>
#include <wayland-server.h>

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Exported by libweston 10, declared only in its private backend header. */
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec,
                      const char* seat_name);
int weston_seat_init_pointer(struct weston_seat* seat);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void weston_seat_release(struct weston_seat* seat);
void notify_key(struct weston_seat* seat, const struct timespec* time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

/* There is one of these per loaded module, holding the seat the keys go to, the FIFO and its event
   source, and the line buffer. line holds bytes that have been read but not yet ended by a
   newline, and used counts them without the terminating zero that follows. */
struct test_seat {
    struct weston_compositor* compositor;
    struct weston_seat seat;
    struct wl_event_source* source;
    struct wl_listener destroy_listener;
    int fd;
    char* status_path;
    char line[4096];
    size_t used;
};

struct key_name {
    const char* name;
    uint32_t code;
};

/* named_key matches these exactly and case-sensitively, before trying its single-character
   fallback. */
static const struct key_name named_keys[] = {
    {"Tab", KEY_TAB},
    {"Return", KEY_ENTER},
    {"space", KEY_SPACE},
    {"Escape", KEY_ESC},
    {"BackSpace", KEY_BACKSPACE},
    {"alt", KEY_LEFTALT},
    {"ctrl", KEY_LEFTCTRL},
    {"shift", KEY_LEFTSHIFT},
    {"Down", KEY_DOWN},
    {"Up", KEY_UP},
    {"F1", KEY_F1},
    {"F2", KEY_F2},
    {"F3", KEY_F3},
    {"F4", KEY_F4},
    {"F5", KEY_F5},
    {"F6", KEY_F6},
    {"F7", KEY_F7},
    {"F8", KEY_F8},
    {"F9", KEY_F9},
    {"F10", KEY_F10},
    {"F11", KEY_F11},
    {"F12", KEY_F12},
};

/* Indexed by c - 'a', because the KEY_ codes are not in alphabetical order. */
static const uint32_t letter_keys[26] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};

static const uint32_t digit_keys[10] = {
    KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
};

/* The key of a character on the US layout weston starts with; 0 for none. */
static uint32_t char_key(char c, int* shift) {
    *shift = 0;
    if (c >= 'a' && c <= 'z')
        return letter_keys[c - 'a'];
    /* A capital is its letter's key with shift: 'G' gives KEY_G with shift set to 1. */
    if (c >= 'A' && c <= 'Z') {
        *shift = 1;
        return letter_keys[c - 'A'];
    }
    if (c >= '0' && c <= '9')
        return digit_keys[c - '0'];
    switch (c) {
    case ' ':
        return KEY_SPACE;
    case '.':
        return KEY_DOT;
    case ',':
        return KEY_COMMA;
    case '-':
        return KEY_MINUS;
    /* '_' and '@' are shift with minus and shift with 2, as on the US layout. */
    case '_':
        *shift = 1;
        return KEY_MINUS;
    case '@':
        *shift = 1;
        return KEY_2;
    default:
        return 0;
    }
}

static uint32_t named_key(const char* name) {
    size_t i;
    int shift;

    for (i = 0; i < sizeof named_keys / sizeof named_keys[0]; i++)
        if (strcmp(named_keys[i].name, name) == 0)
            return named_keys[i].code;
    /* Any other single character is lowered and looked up as typed text, with shift dropped: 'A'
       and 'a' both give KEY_A, and a digit gives its digit key. */
    if (strlen(name) == 1)
        return char_key(tolower((unsigned char)name[0]), &shift);
    return 0;
}

static void send_key(struct test_seat* ts, uint32_t code, enum wl_keyboard_key_state state) {
    struct timespec now;

    weston_compositor_get_time(&now);
    notify_key(&ts->seat, &now, code, state, STATE_UPDATE_AUTOMATIC);
}

static void type_text(struct test_seat* ts, const char* text) {
    int shift;
    uint32_t code;

    for (; *text; text++) {
        code = char_key(*text, &shift);
        /* An untypeable character is logged and skipped, and the rest of the text is still typed. */
        if (!code) {
            weston_log("test seat: cannot type '%c'\n", *text);
            continue;
        }
        /* Shift wraps each character on its own: 'Ab' sends shift down, A down, A up, shift up,
           then B down and B up. */
        if (shift)
            send_key(ts, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_PRESSED);
        send_key(ts, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        send_key(ts, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (shift)
            send_key(ts, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
}

static void press_keys(struct test_seat* ts, char* combination) {
    uint32_t codes[8];
    int count = 0, i;
    char *name, *rest = NULL;

    /* strtok_r splits the argument in place on '+' and skips empty names, so 'ctrl++a' is ctrl and
       a; names after the eighth are not read. */
    for (name = strtok_r(combination, "+", &rest); name && count < 8;
         name = strtok_r(NULL, "+", &rest)) {
        codes[count] = named_key(name);
        /* One unknown name drops the whole combination before any key is pressed. */
        if (!codes[count]) {
            weston_log("test seat: no key '%s'\n", name);
            return;
        }
        count++;
    }
    /* Keys are pressed in order and released in reverse: 'ctrl+shift+a' presses ctrl, shift, a and
       then releases a, shift, ctrl. */
    for (i = 0; i < count; i++)
        send_key(ts, codes[i], WL_KEYBOARD_KEY_STATE_PRESSED);
    for (i = count - 1; i >= 0; i--)
        send_key(ts, codes[i], WL_KEYBOARD_KEY_STATE_RELEASED);
}

static const char* surface_title(struct weston_surface* surface) {
    struct weston_desktop_surface* desktop;
    const char* title;

    /* Returns NULL for a surface that is not a desktop window and an empty string for an untitled
       one, so write_status leaves out the former and still lists the latter. */
    if (!surface || !weston_surface_is_desktop_surface(surface))
        return NULL;
    desktop = weston_surface_get_desktop_surface(surface);
    title = weston_desktop_surface_get_title(desktop);
    return title ? title : "";
}

/* Written beside and renamed, so that the script never reads half an answer. */
static void write_status(struct test_seat* ts, const char* serial, int windows) {
    /* Sized for a long status path plus '.new'; snprintf cuts off anything longer. */
    char temporary[4200];
    struct weston_keyboard* keyboard;
    struct weston_view* view;
    const char* title;
    FILE* out;

    snprintf(temporary, sizeof temporary, "%s.new", ts->status_path);
    out = fopen(temporary, "w");
    if (!out) {
        weston_log("test seat: cannot write %s: %s\n", temporary, strerror(errno));
        return;
    }
    /* Writes one line with the serial, then the title of every mapped desktop view, in the order
       of the compositor's view list. */
    if (windows) {
        fprintf(out, "%s\n", serial);
        wl_list_for_each(view, &ts->compositor->view_list, link) {
            title = surface_title(view->surface);
            if (title && weston_view_is_mapped(view))
                fprintf(out, "%s\n", title);
        }
    } else {
        keyboard = weston_seat_get_keyboard(&ts->seat);
        /* With no keyboard or no focus, the answer is the serial followed by a space. */
        title = keyboard ? surface_title(keyboard->focus) : NULL;
        fprintf(out, "%s %s\n", serial, title ? title : "");
    }
    fclose(out);
    rename(temporary, ts->status_path);
}

static void run_command(struct test_seat* ts, char* line) {
    /* The command ends at the first space; without a space the argument is empty, so 'windows'
       alone answers with an empty serial line. */
    char* argument = strchr(line, ' ');

    if (argument)
        *argument++ = '\0';
    else
        argument = line + strlen(line);
    if (strcmp(line, "type") == 0)
        type_text(ts, argument);
    else if (strcmp(line, "key") == 0)
        press_keys(ts, argument);
    else if (strcmp(line, "focus") == 0)
        write_status(ts, argument, 0);
    else if (strcmp(line, "windows") == 0)
        write_status(ts, argument, 1);
    else
        weston_log("test seat: unknown command '%s'\n", line);
}

static int fifo_readable(int fd, uint32_t mask __attribute__((unused)), void* data) {
    struct test_seat* ts = data;
    ssize_t got;
    char* end;

    /* Reads at most what still fits beside the terminating zero; a partial command from an earlier
       read stays at the front. */
    got = read(fd, ts->line + ts->used, sizeof ts->line - 1 - ts->used);
    /* Nothing was read: with O_NONBLOCK an empty FIFO gives -1 instead of waiting. */
    if (got <= 0)
        return 0;
    ts->used += (size_t)got;
    ts->line[ts->used] = '\0';
    /* Runs each complete line and moves the rest, with its zero, to the front: 'key Tab\ntype a'
       (14 bytes) runs 'key Tab' and keeps the 6 bytes of 'type a' until its newline arrives. */
    while ((end = strchr(ts->line, '\n'))) {
        *end = '\0';
        run_command(ts, ts->line);
        ts->used -= (size_t)(end + 1 - ts->line);
        memmove(ts->line, end + 1, ts->used + 1);
    }
    if (ts->used == sizeof ts->line - 1)
        ts->used = 0; /* a line too long for anything: dropped */
    return 0;
}

static void compositor_destroyed(struct wl_listener* listener, void* data __attribute__((unused))) {
    /* The listener sits inside test_seat, so wl_container_of gives back the whole structure. */
    struct test_seat* ts = wl_container_of(listener, ts, destroy_listener);

    /* The FIFO leaves the event loop before its descriptor is closed and ts is freed, so
       fifo_readable can no longer run with it. */
    if (ts->source)
        wl_event_source_remove(ts->source);
    weston_seat_release(&ts->seat);
    close(ts->fd);
    free(ts->status_path);
    free(ts);
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor,
                              int* argc __attribute__((unused)),
                              char* argv[] __attribute__((unused))) {
    const char* fifo = getenv("VINDERA_SEAT_FIFO");
    const char* status = getenv("VINDERA_SEAT_STATUS");
    struct test_seat* ts;

    /* Both variables are required; without either one, the module returns -1 and sets up nothing. */
    if (!fifo || !status) {
        weston_log("test seat: VINDERA_SEAT_FIFO and VINDERA_SEAT_STATUS are needed\n");
        return -1;
    }
    ts = calloc(1, sizeof *ts);
    if (!ts)
        return -1;
    ts->compositor = compositor;
    ts->status_path = strdup(status);
    /* Opened for writing too, so that a script closing its end is no end of file. */
    ts->fd = open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (ts->fd < 0) {
        weston_log("test seat: cannot open %s: %s\n", fifo, strerror(errno));
        free(ts->status_path);
        free(ts);
        return -1;
    }
    weston_seat_init(&ts->seat, compositor, "test-seat");
    weston_seat_init_pointer(&ts->seat);
    /* A failed keyboard undoes the seat, the FIFO and the allocations, in the reverse order of
       their making. */
    if (weston_seat_init_keyboard(&ts->seat, NULL) < 0) {
        weston_log("test seat: no keyboard\n");
        weston_seat_release(&ts->seat);
        close(ts->fd);
        free(ts->status_path);
        free(ts);
        return -1;
    }
    /* From here on, fifo_readable runs on the compositor's event loop whenever the FIFO has data,
       with ts as its data. */
    ts->source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), ts->fd,
                                      WL_EVENT_READABLE, fifo_readable, ts);
    ts->destroy_listener.notify = compositor_destroyed;
    /* compositor_destroyed releases everything set up above when the compositor goes away. */
    wl_signal_add(&compositor->destroy_signal, &ts->destroy_listener);
    weston_log("test seat: reading %s\n", fifo);
    return 0;
}
