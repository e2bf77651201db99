// A stand-in for the family's server program: it holds the window class
// TfVELTServidor, writes each record it receives to a file and answers with
// the connected-user count it was given.
//   velt_servidor_teste --usuarios N --registro FILE [--mudo]
// --mudo: receives and records, but never answers. "pronto" on the standard
// output tells that it listens.

#include "core/install/ServerQuery.h"
#include "platform/WindowClassChannel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QtEndian>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption users(QStringLiteral("usuarios"), QStringLiteral("count"),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption record(QStringLiteral("registro"), QStringLiteral("file"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption mute(QStringLiteral("mudo"), QStringLiteral("never answer"));
    parser.addOptions({users, record, mute});
    parser.process(application);

    const qint32 count = parser.value(users).toInt();
    const QString recordPath = parser.value(record);
    const bool silent = parser.isSet(mute);
    platform::WindowClassServer server(core::kServerWindowClass, [&](const QByteArray& request) {
        QFile file(recordPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(request);
        file.close();
        while (silent)
            QThread::sleep(60);
        QByteArray reply(4, '\0');
        qToLittleEndian(count, reply.data());
        return reply;
    });
    if (!server.listen())
        return 1;
    std::puts("pronto");
    std::fflush(stdout);
    return application.exec();
}
