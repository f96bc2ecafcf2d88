/* Process runner of the test rig: starts a program with its output in a log file
 * (through a pseudo terminal with --pty, so that stdout is line-buffered as on the
 * terminal's console), writes the program's pid, and on its end "exit N" or
 * "signal N" to a status file. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

/* Starts a program in a child process and records its life in three files. The parent opens the
   log, forks, writes the pid file, copies the terminal output to the log if there is a pseudo
   terminal, waits for the child and writes the status file last. The pid and status files go
   through write_text, which fills a temporary file beside the target and renames it, so a reader
   polling for the file sees either none or a complete one. */
static void write_text(const char* path, const char* text)
{
    char tmp[4096];
    snprintf(tmp, sizeof tmp, "%s.tmp", path);
    FILE* f = fopen(tmp, "w");
    if (!f) return;
    fputs(text, f);
    fclose(f);
    rename(tmp, path);
}

int main(int argc, char** argv)
{
    const char *logpath = NULL, *statuspath = NULL, *pidpath = NULL, *cwd = NULL;
    int use_pty = 0, i = 1;
    /* Parsing stops after "--" or at the first argument that is no known option; i is then the
       index of the program to run. */
    for (; i < argc; ++i)
    {
        if (strcmp(argv[i], "--") == 0)
        {
            ++i;
            break;
        }
        if (strcmp(argv[i], "--pty") == 0)
            use_pty = 1;
        else if (i + 1 < argc && strcmp(argv[i], "--log") == 0)
            logpath = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--status") == 0)
            statuspath = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--pid") == 0)
            pidpath = argv[++i];
        else if (i + 1 < argc && strcmp(argv[i], "--cwd") == 0)
            cwd = argv[++i];
        else
            break;
    }
    if (!logpath || !statuspath || !pidpath || i >= argc)
    {
        fprintf(stderr, "usage: rig-run --log F --status F --pid F [--cwd D] [--pty] -- PROG ARGS\n");
        return 2;
    }
    /* Opened before the fork, so the child inherits it, and before the child's chdir, so a
       relative path refers to the runner's own directory. */
    int log = open(logpath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log < 0) return 1;
    int master = -1;
    pid_t pid;
    if (use_pty)
    {
        struct termios t;
        memset(&t, 0, sizeof t);
        cfmakeraw(&t);
        /* Raw mode switches output processing off. This turns it back on, so each newline of the
           program reaches the log as carriage return and newline. */
        t.c_oflag |= OPOST | ONLCR;
        pid = forkpty(&master, NULL, &t, NULL);
    }
    else
    {
        pid = fork();
    }
    if (pid < 0) return 1;
    if (pid == 0)
    {
        /* forkpty has already given the child a new session and the terminal as its standard
           streams; after a plain fork both must be done here. */
        if (!use_pty)
        {
            setsid();
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(log, 1);
            dup2(log, 2);
        }
        if (cwd && chdir(cwd) < 0) _exit(126);
        /* An ignored signal stays ignored across exec, so the default is restored for the program. */
        signal(SIGPIPE, SIG_DFL);
        execv(argv[i], &argv[i]);
        /* Descriptor 2 is already the log or the pseudo terminal, so the message ends up in the
           log. Codes 126 and 127 follow the shell's convention. */
        dprintf(2, "rig-run: exec %s: %s\n", argv[i], strerror(errno));
        _exit(127);
    }
    char text[64];
    snprintf(text, sizeof text, "%d\n", (int)pid);
    write_text(pidpath, text);
    /* The terminal must be drained while the program runs, otherwise it would block as soon as the
       terminal's buffer is full. That is why this comes before waitpid. */
    if (master >= 0)
    {
        char buf[4096];
        for (;;)
        {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
            {
                if (write(log, buf, (size_t)n) != n) break;
            }
            else if (n < 0 && errno == EINTR)
            {
                continue;
            }
            else
            {
                break; /* EIO: every holder of the slave side has gone */
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    /* Without WUNTRACED, waitpid reports only a child that has ended, so whatever did not exit was
       killed by a signal. */
    if (WIFEXITED(status))
        snprintf(text, sizeof text, "exit %d\n", WEXITSTATUS(status));
    else
        snprintf(text, sizeof text, "signal %d\n", WTERMSIG(status));
    write_text(statuspath, text);
    return 0;
}
