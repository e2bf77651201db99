/*
 * Talks to a Firebird server's services manager to list its users and to add one. Each request is
 * a parameter block built through the client's XPB builder (ServiceBlock) and sent with start().
 * The answer is then drained by receive(), which calls query() repeatedly and joins the data of
 * one answer item until the service reports nothing more. parseUserNames walks the bytes collected
 * for a user listing. The constructor attaches with the block's texts in UTF-8, and the destructor
 * detaches and lets go of the handle whether or not detaching succeeds.
 */
#include "core/repository/firebird/FirebirdServices.h"

#include "core/repository/firebird/FirebirdClient.h"
#include "platform/Utf8Names.h"

#include <firebird/Interface.h>

namespace core {
namespace {

// Size of the buffer each query() fills; a longer answer arrives over several rounds, marked as
// truncated.
constexpr unsigned kResponseSize = 16384;

// Owns one XPB builder of the given kind and writes into it through the caller's status; only a
// builder that cannot be made is checked here, so later builder errors wait in that status for the
// caller's check().
class ServiceBlock {
public:
    ServiceBlock(FirebirdClient& client, FirebirdStatus& status, unsigned kind)
        : m_status(status)
        , m_builder(client.util()->getXpbBuilder(status.get(), kind, nullptr, 0)) {
        status.check();
    }
    ~ServiceBlock() { m_builder->dispose(); }
    ServiceBlock(const ServiceBlock&) = delete;
    ServiceBlock& operator=(const ServiceBlock&) = delete;

    // A tag with no value, such as a flag or an action code.
    void tag(unsigned char value) { m_builder->insertTag(m_status.get(), value); }
    // Texts go in UTF-8, as those of a connection do, so that a password
    // set here is the one a connection sends.
    void text(unsigned char tag, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        m_builder->insertBytes(m_status.get(), tag, bytes.constData(),
                               static_cast<unsigned>(bytes.size()));
    }
    // The length and buffer passed to attach or start; they are read while the block is still in
    // scope.
    unsigned length() { return m_builder->getBufferLength(m_status.get()); }
    const unsigned char* data() { return m_builder->getBuffer(m_status.get()); }

private:
    FirebirdStatus& m_status;
    Firebird::IXpbBuilder* m_builder;
};

// Assembles count bytes stored least significant first: the bytes 0x34, 0x12 with count 2 give
// 0x1234.
unsigned littleEndian(const unsigned char* bytes, int count) {
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The user names of a user listing: each item is a tag followed by a text
// (two-byte length) or a four-byte number.
QStringList parseUserNames(const QByteArray& listing) {
    QStringList names;
    const auto* data = reinterpret_cast<const unsigned char*>(listing.constData());
    qsizetype at = 0;
    while (at < listing.size()) {
        const unsigned char tag = data[at++];
        switch (tag) {
        case isc_spb_sec_userid:
        case isc_spb_sec_groupid:
        case isc_spb_sec_admin:
            // Fixed four-byte numbers are stepped over unread.
            at += 4;
            break;
        case isc_spb_sec_username:
        case isc_spb_sec_password:
        case isc_spb_sec_groupname:
        case isc_spb_sec_firstname:
        case isc_spb_sec_middlename:
        case isc_spb_sec_lastname: {
            // A length field cut off at the end stops the walk with the names found so far.
            if (at + 2 > listing.size())
                return names;
            const unsigned length = littleEndian(data + at, 2);
            at += 2;
            // Only user-name items are kept; the other texts are skipped by their length.
            if (tag == isc_spb_sec_username)
                names.append(QString::fromUtf8(listing.mid(at, length)));
            at += length;
            break;
        }
        // An unknown tag has no known size, so the walk cannot go on past it.
        default:
            return names;
        }
    }
    return names;
}

} // namespace

FirebirdServices::FirebirdServices(FirebirdClient& client, const QString& server,
                                   const QString& user, const QString& password)
    : m_client(client) {
    const platform::Utf8NamesScope utf8Names;
    FirebirdStatus status(client);
    ServiceBlock block(client, status, Firebird::IXpbBuilder::SPB_ATTACH);
    block.tag(isc_spb_utf8_filename);
    block.text(isc_spb_user_name, user);
    block.text(isc_spb_password, password);
    // "srv" becomes "srv:service_mgr"; an empty server gives "service_mgr", the services of this
    // machine.
    const QString name =
        server.isEmpty() ? QStringLiteral("service_mgr") : server + QStringLiteral(":service_mgr");
    // The handle is stored before check(), so if check() throws, m_handle's destructor releases
    // whatever interface came back.
    m_handle.reset(client.dispatcher()->attachServiceManager(
        status.get(), name.toUtf8().constData(), block.length(), block.data()));
    status.check();
}

FirebirdServices::~FirebirdServices() {
    // A destructor cannot throw: detach errors are never checked, and ended() drops the reference
    // whether detach succeeded or not.
    FirebirdStatus status(m_client);
    m_handle->detach(status.get());
    m_handle.ended(status);
}

// Collects the data of one answer item until the service has nothing more.
QByteArray FirebirdServices::receive(unsigned char item) {
    QByteArray collected;
    unsigned char buffer[kResponseSize];
    for (;;) {
        FirebirdStatus status(m_client);
        // Asks for the one item only, with no send items.
        m_handle->query(status.get(), 0, nullptr, 1, &item, sizeof buffer, buffer);
        status.check();
        bool more = false;
        const unsigned char* at = buffer;
        const unsigned char* end = buffer + sizeof buffer;
        while (at < end && *at != isc_info_end) {
            const unsigned char tag = *at++;
            // Truncation or data not yet ready means another round is needed; the bytes that
            // follow are still read.
            if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
                more = true;
                continue;
            }
            // Any other tag, or a length running past the buffer, ends the collection with what
            // has come.
            if (tag != item || at + 2 > end)
                return collected;
            const unsigned length = littleEndian(at, 2);
            at += 2;
            collected.append(reinterpret_cast<const char*>(at), length);
            at += length;
            // A non-empty item means more may follow, so the service is queried again; a round
            // with only empty items and no truncation ends the loop.
            more = more || length > 0;
        }
        if (!more)
            return collected;
    }
}

QStringList FirebirdServices::userNames() {
    FirebirdStatus status(m_client);
    ServiceBlock block(m_client, status, Firebird::IXpbBuilder::SPB_START);
    block.tag(isc_action_svc_display_user);
    m_handle->start(status.get(), block.length(), block.data());
    status.check();
    // The display action's answer comes as the get-users item, parsed into names.
    return parseUserNames(receive(isc_info_svc_get_users));
}

void FirebirdServices::addUser(const QString& name, const QString& password) {
    FirebirdStatus status(m_client);
    ServiceBlock block(m_client, status, Firebird::IXpbBuilder::SPB_START);
    block.tag(isc_action_svc_add_user);
    block.text(isc_spb_sec_username, name);
    block.text(isc_spb_sec_password, password);
    m_handle->start(status.get(), block.length(), block.data());
    status.check();
    // Waits until the service has no more output lines, discarding them.
    receive(isc_info_svc_line);
}

} // namespace core
