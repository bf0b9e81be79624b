#pragma once

#include <QString>
#include <cstdio>

// A benchmark drops and creates databases, so it runs only against a server named explicitly: the private one
// of scripts/db-start (VELTRANA_TEST_DB_*), or --host and --port where the benchmark takes them. Never
// whatever happens to listen on 3306. False, after saying so on stderr, when none was named: exit with 2.
inline bool benchServerNamed(const char* program, bool namedOnCommandLine = false,
                             bool takesHostAndPort = false) {
    if (namedOnCommandLine || !qEnvironmentVariableIsEmpty("VELTRANA_TEST_DB_PORT")) return true;
    std::fprintf(stderr, "%s: start a private server first: eval \"$(scripts/db-start /tmp/db-bench)\"%s\n",
                 program, takesHostAndPort ? " (or name one with --host and --port)" : "");
    return false;
}
