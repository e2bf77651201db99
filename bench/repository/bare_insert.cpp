// The reference of the repository benchmark: the same rows and blobs written
// straight through Firebird's client, one transaction per file, with the
// write mode the updater stores with: forced writes off while the files go
// in, on again afterwards, and the file synced to the disk at the end.
//   bare_insert DATABASE FILE...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <firebird/Interface.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Firebird;

namespace {

// The Firebird utility interface, set once in main before any attach or check runs, so that check
// can format error messages.
IUtil* util = nullptr;

// Ends the whole program on the first error a Firebird call leaves in the status: the formatted
// message goes to standard error with exit code 1, so a caller that checks never continues after a
// failed call.
void check(CheckStatusWrapper& status) {
    if (status.getState() & IStatus::STATE_ERRORS) {
        char text[2048];
        util->formatStatus(text, sizeof text, &status);
        std::fprintf(stderr, "%s\n", text);
        std::exit(1);
    }
}

// A row laid out as the prepared insert describes its parameters.
class Row {
public:
    // The buffer is sized and zero-filled from the prepared statement's input metadata. The zero
    // fill also leaves every null indicator at zero, so each parameter is sent as a value.
    Row(IMessageMetadata* metadata, CheckStatusWrapper& status)
        : m_metadata(metadata)
        , m_status(status)
        , m_buffer(metadata->getMessageLength(&status), 0) {}
    unsigned char* field(unsigned index) {
        return &m_buffer[m_metadata->getOffset(&m_status, index)];
    }
    void integer(unsigned index, int value) { std::memcpy(field(index), &value, sizeof value); }
    // Varchar layout: a 16-bit length, then the bytes. For example, "8123" writes length 4 and
    // then four characters. The value must fit the column's declared size.
    void text(unsigned index, const std::string& value) {
        const auto length = static_cast<ISC_USHORT>(value.size());
        std::memcpy(field(index), &length, sizeof length);
        std::memcpy(field(index) + sizeof length, value.data(), value.size());
    }
    // The slot where createBlob writes the new blob's id, so the insert carries it.
    ISC_QUAD* blob(unsigned index) { return reinterpret_cast<ISC_QUAD*>(field(index)); }
    void* data() { return m_buffer.data(); }

private:
    IMessageMetadata* m_metadata;
    CheckStatusWrapper& m_status;
    std::vector<unsigned char> m_buffer;
};

// The database, its forced writes switched to forcedWrites as it opens.
IAttachment* attach(IMaster* master, CheckStatusWrapper& status, const char* database,
                    int forcedWrites) {
    // The forced-writes flag given at attach (0 off, 1 on) is stored in the database header, so it
    // lasts beyond this attachment.
    IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "QRNVELT8");
    dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
    dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
    dpb->insertInt(&status, isc_dpb_force_write, forcedWrites);
    IAttachment* attachment = master->getDispatcher()->attachDatabase(
        &status, database, dpb->getBufferLength(&status), dpb->getBuffer(&status));
    check(status);
    dpb->dispose();
    return attachment;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare_insert DATABASE FILE...\n");
        return 2;
    }
    IMaster* master = fb_get_master_interface();
    util = master->getUtilInterface();
    CheckStatusWrapper status(master->getStatus());

    // Forced writes off while the files go in.
    IAttachment* attachment = attach(master, status, argv[1], 0);

    const char* insert = "INSERT INTO ATUALIZACAO (CODIGO, ARQUIVO, VERSAO, VERSAOSTR, "
                         "ARQUIVOSALVO, NOMEARQSALVO, EXTARQSALVO) VALUES (?, ?, ?, ?, ?, ?, ?)";
    // Preparing needs a transaction; the prepared statement stays usable after this one commits.
    ITransaction* preparing = attachment->startTransaction(&status, 0, nullptr);
    IStatement* statement = attachment->prepare(&status, preparing, 0, insert, 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    check(status);
    preparing->commit(&status);
    IMessageMetadata* metadata = statement->getInputMetadata(&status);
    check(status);

    // One 32 KiB buffer reused for every file; each read becomes one blob segment.
    std::vector<char> piece(32768);
    for (int i = 2; i < argc; ++i) {
        ITransaction* transaction = attachment->startTransaction(&status, 0, nullptr);
        check(status);
        const std::string path = argv[i];
        // The name after the last '/'. Without a slash, rfind gives npos, npos + 1 wraps to 0, and
        // the whole path is kept.
        const std::string name = path.substr(path.rfind('/') + 1);
        Row row(metadata, status);
        // CODIGO follows the argument position: the first file (argv[2]) gets 1.
        row.integer(0, i - 1);
        row.text(1, name);
        row.text(2, "8123");
        row.text(3, "8.1.2.3");
        // Name split at its last dot: "setup.exe" gives "setup" and ".exe".
        row.text(5, name.substr(0, name.rfind('.')));
        row.text(6, name.substr(name.rfind('.')));

        // The blob is made in the file's own transaction, and its id lands in parameter 4, so the
        // execute below links it to the new row.
        IBlob* blob = attachment->createBlob(&status, transaction, row.blob(4), 0, nullptr);
        check(status);
        std::ifstream file(path, std::ios::binary);
        // Reads continue while a full read succeeds or a short final read got bytes. A 70,000-byte
        // file gives segments of 32768, 32768 and 4464 bytes; an empty file gives no segment.
        while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) ||
               file.gcount() > 0) {
            blob->putSegment(&status, static_cast<unsigned>(file.gcount()), piece.data());
            check(status);
        }
        // The blob is closed before its id goes into the insert.
        blob->close(&status);
        check(status);

        statement->execute(&status, transaction, metadata, row.data(), nullptr, nullptr);
        check(status);
        // One commit per file, so each row and its blob land together.
        transaction->commit(&status);
        check(status);
    }
    metadata->release();
    statement->free(&status);
    attachment->detach(&status);
    check(status);
    // Attaching again with the flag 1 turns forced writes back on in the header; the attachment is
    // dropped at once.
    attach(master, status, argv[1], 1)->detach(&status);
    check(status);
    // Flushes to disk whatever the system still caches from the writes made while forced writes
    // were off; a failure to open or sync exits with 1.
    const int file = open(argv[1], O_RDONLY);
    if (file < 0 || fsync(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    close(file);
    return 0;
}
