// A stand-in for the family's server program: it holds the window class
// TfVELTServidor on the machine-wide channel (in the folder of VELT_CANAIS
// when set), writes each record it receives to a file and answers with the
// connected-user count it was given.
//   velt_servidor_teste --usuarios N --registro FILE [--mudo | --encerra]
// --mudo: receives and records, but never answers. --encerra: receives,
// records and ends without answering. "pronto" on the standard output tells
// that it listens; it ends with 1 when another server holds the class.

#include "core/install/ServerQuery.h"
#include "platform/WindowClassChannel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption users(QStringLiteral("usuarios"), QStringLiteral("count"),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption record(QStringLiteral("registro"), QStringLiteral("file"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption mute(QStringLiteral("mudo"), QStringLiteral("never answer"));
    const QCommandLineOption ends(QStringLiteral("encerra"), QStringLiteral("end, not answering"));
    parser.addOptions({users, record, mute, ends});
    parser.process(application);

    const qint32 count = parser.value(users).toInt();
    const QString recordPath = parser.value(record);
    const bool silent = parser.isSet(mute);
    const bool ending = parser.isSet(ends);
    platform::WindowClassServer server(core::kServerWindowClass, platform::ChannelScope::Machine,
                                       [&](const QByteArray& request) {
                                           QFile file(recordPath);
                                           if (file.open(QIODevice::WriteOnly))
                                               file.write(request);
                                           file.close();
                                           if (ending)
                                               std::_Exit(0);
                                           while (silent)
                                               QThread::sleep(60);
                                           QByteArray reply(4, '\0');
                                           qToLittleEndian(count, reply.data());
                                           return reply;
                                       });
    try {
        if (!server.claim() || !server.listen())
            return 1;
    } catch (const platform::UnsafeChannel& unsafe) {
        std::fprintf(stderr, "canal inseguro: %s\n", qPrintable(unsafe.path));
        return 2;
    }
    std::puts("pronto");
    std::fflush(stdout);
    return application.exec();
}
