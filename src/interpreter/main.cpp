#include "platform/BatchInterpreter.h"
#include "platform/ServiceControl.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace {

// The updater reads our output through a pipe in code page 850, as it reads
// cmd's; a person at a terminal reads UTF-8.
platform::BatchInterpreter::Stream writingTo(std::FILE* stream) {
    return {[stream](const QByteArray& bytes) {
                std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
                std::fflush(stream);
            },
            ::isatty(::fileno(stream)) == 1};
}

} // namespace

// velt-cmd /c FILE: runs the batch file, as cmd /c does, and ends with its
// exit code.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 ||
        arguments.at(1).compare(QLatin1String("/c"), Qt::CaseInsensitive) != 0) {
        std::fputs("Uso: velt-cmd /c ARQUIVO.bat\n", stderr);
        return 1;
    }
    const auto services = platform::createSystemServiceControl();
    platform::BatchInterpreter interpreter(*services, writingTo(stdout), writingTo(stderr));
    return interpreter.run(arguments.at(2));
}
