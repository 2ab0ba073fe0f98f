// Starts a program and tells when the X server maps its first top-level window, for measuring
// start-up by hand (bench/startup.sh). The X server itself reports the mapping, so nothing polls
// for the window while the program starts: a loop of window searches would compete with it for
// the processors and the X server, and slow down what it measures.
// Usage: quillory_launch_until_mapped REPORT PROGRAM [ARGUMENTS...]
// Writes "PID MS" into REPORT (a file, or a pipe the caller reads) once the window is mapped: the
// program's process and the milliseconds from just before it was started. Then waits for the
// program and ends as it ends; the program keeps this tool's standard output and error.
// With QUILLORY_LAUNCH_EXIT_REPORT naming a file, writes there, as the program ends, the moment
// it ended (CLOCK_REALTIME, in microseconds, as bash's EPOCHREALTIME) and the processor time its
// threads used in all (user + system, microseconds), for measuring a quit (bench/quit.sh).
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long nowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The process a window says it belongs to (_NET_WM_PID), or -1.
long windowProcess(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

// Writes the report: a caller reading a pipe learns of a failure too, as an empty line.
void report(const char *path, const char *line)
{
    if (FILE *file = std::fopen(path, "w")) {
        std::fputs(line, file);
        std::fclose(file);
    }
}

long long microseconds(const timeval &time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000 + time.tv_usec;
}

// Writes the report, then waits for the program and ends as it ended.
int reportAndWait(const char *path, pid_t child, long long milliseconds)
{
    char line[64];
    std::snprintf(line, sizeof line, "%d %lld\n", int(child), milliseconds);
    report(path, line);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 1;
    }
    if (const char *exitReport = std::getenv("QUILLORY_LAUNCH_EXIT_REPORT")) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        char exitLine[64];
        std::snprintf(exitLine, sizeof exitLine, "%lld %lld\n",
                      static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000,
                      microseconds(usage.ru_utime) + microseconds(usage.ru_stime));
        report(exitReport, exitLine);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: quillory_launch_until_mapped REPORT PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("cannot connect to the X server\n", stderr);
        report(argv[1], "\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t *error =
            xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::free(error);
        std::fputs("cannot watch the root window\n", stderr);
        report(argv[1], "\n");
        return 1;
    }
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");

    const long long started = nowMilliseconds();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        report(argv[1], "\n");
        return 1;
    }
    if (child == 0) {
        close(xcb_get_file_descriptor(connection));
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    const long long deadline = started + 30'000;
    while (nowMilliseconds() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
                const long long at = nowMilliseconds();
                if (!mapped->override_redirect && windowProcess(connection, mapped->window, pidAtom) == child) {
                    std::free(event);
                    xcb_disconnect(connection);
                    return reportAndWait(argv[1], child, at - started);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            std::fputs("lost the X server\n", stderr);
            report(argv[1], "\n");
            return 1;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fputs("the program ended before it showed a window\n", stderr);
            report(argv[1], "\n");
            return 1;
        }
        pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (poll(&watched, 1, 100) < 0 && errno != EINTR) {
            report(argv[1], "\n");
            return 1;
        }
    }
    std::fputs("no window within 30 s\n", stderr);
    kill(child, SIGKILL);
    report(argv[1], "\n");
    return 1;
}
