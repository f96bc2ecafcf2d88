/* The application's stop for a start-up failure it cannot run without (a lock that
 * cannot be made): the reason on standard output, then the end of the process with -1. */
#ifndef APP_REFUSAL_H
#define APP_REFUSAL_H

[[noreturn]] void App_RefuseToGoOn(const char* message);

#endif /* APP_REFUSAL_H */
