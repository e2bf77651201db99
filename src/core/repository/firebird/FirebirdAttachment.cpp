/*
 * Owns one Firebird attachment handle and creates it by attaching to or creating a database.
 * attach and create both hold the UTF-8 naming scope, let an embedded client keep its engine
 * loaded, and build a database parameter block from ConnectionParameters through ParameterBlock
 * before calling the dispatcher. The object is move-only: assigning over it detaches the old
 * connection quietly, and the destructor does the same. Only detach and dropDatabase report
 * failures. setForcedWrites sets the mode through a short-lived attachment of its own.
 */
#include "core/repository/firebird/FirebirdAttachment.h"

#include "core/repository/firebird/FirebirdClient.h"
#include "platform/Utf8Names.h"

#include <firebird/Interface.h>
#include <utility>

namespace core {
namespace {

// Character set ids of the Firebird catalogue.
constexpr unsigned kCharacterSetNone = 0;
constexpr unsigned kCharacterSetWin1252 = 53;

// Wraps a DPB builder taken from the client's utility interface and disposes of it in its
// destructor. Copying is deleted because a copy would dispose of the same builder twice.
class ParameterBlock {
public:
    ParameterBlock(FirebirdClient& client, FirebirdStatus& status)
        : m_status(status)
        , m_builder(
              client.util()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0)) {
        // A failure to get the builder is checked here, before any item is added.
        status.check();
    }
    ~ParameterBlock() { m_builder->dispose(); }
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;

    void text(unsigned char tag, const QString& value) {
        // An empty value adds no item at all, so an empty role, password or character set is left
        // out of the block.
        if (!value.isEmpty())
            m_builder->insertBytes(m_status.get(), tag, bytes(value).constData(),
                                   static_cast<unsigned>(bytes(value).size()));
    }
    void number(unsigned char tag, int value) { m_builder->insertInt(m_status.get(), tag, value); }
    void tag(unsigned char value) { m_builder->insertTag(m_status.get(), value); }

    unsigned length() { return m_builder->getBufferLength(m_status.get()); }
    const unsigned char* data() { return m_builder->getBuffer(m_status.get()); }

private:
    // Every text goes in as UTF-8, matching the isc_dpb_utf8_filename tag that fillConnection
    // inserts first.
    static QByteArray bytes(const QString& value) { return value.toUtf8(); }

    FirebirdStatus& m_status;
    Firebird::IXpbBuilder* m_builder;
};

// Every text of the block, the database's file name included, goes in
// UTF-8, as the engine keeps them: a Windows client converts its own from
// the ANSI code page on the way. The engine turns the file name into the
// system's encoding, which it reads from the C library's locale: while it
// is asked, that locale names files in UTF-8 as the rest of the program
// does (Utf8NamesScope), or a name outside ASCII ("Inst Ação") fails in a
// program started without a UTF-8 locale, as a service is.
void fillConnection(ParameterBlock& block, const ConnectionParameters& parameters) {
    block.tag(isc_dpb_utf8_filename);
    block.text(isc_dpb_user_name, parameters.user);
    block.text(isc_dpb_password, parameters.password);
    block.text(isc_dpb_sql_role_name, parameters.role);
    block.text(isc_dpb_lc_ctype, parameters.characterSet);
    block.number(isc_dpb_sql_dialect, static_cast<int>(parameters.dialect));
    // Only an embedded connection asks for the Engine12 provider through isc_dpb_config.
    if (parameters.embedded)
        block.text(isc_dpb_config, QStringLiteral("Providers=Engine12"));
}

unsigned characterSetId(const QString& name) {
    // The comparison ignores case, so "win1252" gives 53. Any other name, the empty one included,
    // gives NONE (0).
    return name.compare(QLatin1String("WIN1252"), Qt::CaseInsensitive) == 0 ? kCharacterSetWin1252
                                                                            : kCharacterSetNone;
}

void prepareEngine(FirebirdClient& client, const ConnectionParameters& parameters) {
    if (parameters.embedded)
        client.keepEngineLoaded();
}

} // namespace

FirebirdAttachment::FirebirdAttachment() = default;

FirebirdAttachment::FirebirdAttachment(FirebirdClient& client, Firebird::IAttachment* handle,
                                       const ConnectionParameters& parameters)
    : m_client(&client)
    , m_handle(handle)
    , m_dialect(parameters.dialect)
    , m_textCharacterSet(characterSetId(parameters.characterSet)) {}

FirebirdAttachment::FirebirdAttachment(FirebirdAttachment&& other) noexcept = default;

// The connection replaced is detached first, not merely released.
FirebirdAttachment& FirebirdAttachment::operator=(FirebirdAttachment&& other) noexcept {
    // A self-move keeps the handle. Otherwise the old connection is detached quietly, so no
    // failure can escape this noexcept operator.
    if (this != &other) {
        detachQuietly();
        m_client = other.m_client;
        m_handle = std::move(other.m_handle);
        m_dialect = other.m_dialect;
        m_textCharacterSet = other.m_textCharacterSet;
    }
    return *this;
}

FirebirdAttachment::~FirebirdAttachment() {
    detachQuietly();
}

FirebirdAttachment FirebirdAttachment::attach(FirebirdClient& client,
                                              const ConnectionParameters& parameters) {
    return attach(client, parameters, std::nullopt);
}

FirebirdAttachment FirebirdAttachment::attach(FirebirdClient& client,
                                              const ConnectionParameters& parameters,
                                              std::optional<bool> forcedWrites) {
    // The naming scope lasts through the whole attach, so it covers the engine's conversion of the
    // file name.
    const platform::Utf8NamesScope utf8Names;
    prepareEngine(client, parameters);
    FirebirdStatus status(client);
    ParameterBlock block(client, status);
    fillConnection(block, parameters);
    // Forced writes enter the block only when they are asked for. Plain attach passes nullopt,
    // which leaves the database's mode as it is.
    if (forcedWrites)
        block.number(isc_dpb_force_write, *forcedWrites ? 1 : 0);
    Firebird::IAttachment* handle = client.dispatcher()->attachDatabase(
        status.get(), parameters.database.toUtf8().constData(), block.length(), block.data());
    status.check();
    return FirebirdAttachment(client, handle, parameters);
}

FirebirdAttachment FirebirdAttachment::create(FirebirdClient& client,
                                              const ConnectionParameters& parameters,
                                              const CreationParameters& creation) {
    const platform::Utf8NamesScope utf8Names;
    prepareEngine(client, parameters);
    FirebirdStatus status(client);
    ParameterBlock block(client, status);
    fillConnection(block, parameters);
    // A new database always gets its page size and its forced-writes mode here.
    block.number(isc_dpb_page_size, static_cast<int>(creation.pageSize));
    block.number(isc_dpb_force_write, creation.forcedWrites ? 1 : 0);
    Firebird::IAttachment* handle = client.dispatcher()->createDatabase(
        status.get(), parameters.database.toUtf8().constData(), block.length(), block.data());
    status.check();
    return FirebirdAttachment(client, handle, parameters);
}

void FirebirdAttachment::setForcedWrites(FirebirdClient& client,
                                         const ConnectionParameters& parameters, bool on) {
    // The mode travels on a one-off attachment that is detached at once. If that detach fails, its
    // check reports the failure to the caller.
    attach(client, parameters, on).detach();
}

void FirebirdAttachment::detach() {
    if (!m_handle)
        return;
    FirebirdStatus status(*m_client);
    m_handle->detach(status.get());
    // If the detach fails, the handle is still ended quietly, so the object holds no handle when
    // check reports the error. On success, forget drops the handle so that the destructor does not
    // detach again.
    if (status.failed())
        detachQuietly();
    else
        m_handle.forget();
    status.check();
}

// A database that could not be dropped stays connected.
void FirebirdAttachment::dropDatabase() {
    if (!m_handle)
        return;
    FirebirdStatus status(*m_client);
    m_handle->dropDatabase(status.get());
    // After a failed drop the handle is kept, so the destructor will still detach it.
    if (!status.failed())
        m_handle.forget();
    status.check();
}

void FirebirdAttachment::detachQuietly() noexcept {
    if (!m_handle)
        return;
    FirebirdStatus status(*m_client);
    m_handle->detach(status.get());
    // The status is handed to ended rather than checked, so nothing is thrown from here.
    m_handle.ended(status);
}

} // namespace core
