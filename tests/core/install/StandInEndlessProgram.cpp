// A stand-in for an installer or an accelerator that never ends: it ignores
// the request to end (SIGTERM), starts a child that ignores it as well,
// writes both process ids to its own path + ".pids" and waits with the child
// until both are killed. It carries a file version, as the accelerator must.

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int, char* argv[]) {
    std::signal(SIGTERM, SIG_IGN);
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        for (;;)
            ::pause();
    }
    // Written beside and renamed, so that a reader never sees half of it.
    const std::string path = std::string(argv[0]) + ".pids";
    const std::string partial = path + ".tmp";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (!file || std::fprintf(file, "%d %d\n", int(::getpid()), int(child)) < 0 ||
        std::fclose(file) != 0 || std::rename(partial.c_str(), path.c_str()) != 0)
        return 1;
    for (;;)
        ::pause();
}
