/*
 * Runs the server side of TLS over non-blocking sockets. Load builds a context from two PEM files,
 * Attach puts a new SSL object and a socket BIO on an accepted descriptor, and Handshake, Read,
 * Write and Shutdown then each make one OpenSSL call. A failing result goes through Finish, which
 * turns it into a status; a fatal one sets failed_, and Usable then turns away further calls until
 * the next Attach. OpenSSL keeps one error queue per thread, so it is emptied before each of those
 * calls.
 */
#include "TavoEngine/platform/tavoTlsServer.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <errno.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// The socket under a connection, as an OpenSSL BIO of our own: OpenSSL's
// socket BIO writes with write(), which raises SIGPIPE when the peer has
// gone; this one sends with MSG_NOSIGNAL and keeps the last system error
// for the message.

struct SocketBio {
    // Borrowed from the owner of the connection: destroying the BIO does not close it.
    int  fd        = -1;
    int  lastErrno = 0;
    // Set when recv reports the end of the stream, and never reset; Finish reads it to word its
    // message.
    bool eof       = false;
};

SocketBio* socketBioOf(BIO* bio) {
    return static_cast<SocketBio*>(BIO_get_data(bio));
}

int socketBioWrite(BIO* bio, const char* data, int size) {
    SocketBio* s = socketBioOf(bio);
    // A retry flag left from an earlier call would make a real failure look like a full socket.
    BIO_clear_retry_flags(bio);
    s->lastErrno = 0;
    if (size <= 0)
        return 0;
    ssize_t n;
    do {
        n = ::send(s->fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        s->lastErrno = errno;
        // The retry flag is what lets SSL_get_error answer SSL_ERROR_WANT_WRITE; without it this
        // -1 would count as a fatal error.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_write(bio);
        return -1;
    }
    return static_cast<int>(n);
}

int socketBioRead(BIO* bio, char* out, int size) {
    SocketBio* s = socketBioOf(bio);
    BIO_clear_retry_flags(bio);
    s->lastErrno = 0;
    if (size <= 0)
        return 0;
    ssize_t n;
    do {
        n = ::recv(s->fd, out, static_cast<size_t>(size), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        s->lastErrno = errno;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_read(bio);
        return -1;
    }
    // The end of the stream sets no retry flag, so OpenSSL does not take it for a socket that is
    // merely empty.
    if (n == 0)
        s->eof = true;
    return static_cast<int>(n);
}

int socketBioPuts(BIO* bio, const char* text) {
    return socketBioWrite(bio, text, static_cast<int>(std::strlen(text)));
}

// Answers the few control commands needed here. A flush must report 1, although nothing is
// buffered, because OpenSSL treats a failed flush as a failed write; 0 tells it that a command is
// not supported.
long socketBioCtrl(BIO* bio, int cmd, long, void* ptr) {
    switch (cmd) {
    case BIO_C_GET_FD:
        if (ptr)
            *static_cast<int*>(ptr) = socketBioOf(bio)->fd;
        return socketBioOf(bio)->fd;
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_EOF:   return socketBioOf(bio)->eof ? 1 : 0;
    default:             return 0;
    }
}

int socketBioCreate(BIO* bio) {
    // The descriptor is still -1 here; Attach fills it in once the SSL object exists too.
    BIO_set_data(bio, new SocketBio);
    BIO_set_init(bio, 1);
    return 1;
}

int socketBioDestroy(BIO* bio) {
    delete socketBioOf(bio);
    BIO_set_data(bio, nullptr);
    return 1;
}

// Made once, kept for the life of the process.
const BIO_METHOD* socketBioMethod() {
    // The static's initialiser runs once even when threads race to it. A failed BIO_meth_new
    // leaves null for good, which Attach checks.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                     "tavo non-blocking socket");
        if (m) {
            BIO_meth_set_write(m, socketBioWrite);
            BIO_meth_set_read(m, socketBioRead);
            BIO_meth_set_puts(m, socketBioPuts);
            BIO_meth_set_ctrl(m, socketBioCtrl);
            BIO_meth_set_create(m, socketBioCreate);
            BIO_meth_set_destroy(m, socketBioDestroy);
        }
        return m;
    }();
    return method;
}

// ---------------------------------------------------------------------------

// A key file with a pass phrase is refused, never asked about on the terminal.
int refusePassPhrase(char*, int, int, void*) {
    // A negative length makes the PEM reader fail instead of falling back to its own prompt.
    return -1;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

}   // namespace

// Takes the oldest error first, so the cause usually stands before what followed from it: two
// errors read "first; second". Taking them also empties the queue, so a second call gives "".
std::string tlsTakeErrors() {
    std::string text;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char line[256];
        ERR_error_string_n(e, line, sizeof line);
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return text;
}

const char* tlsStatusName(TlsStatus status) {
    switch (status) {
    case TlsStatus::Done:      return "done";
    case TlsStatus::WantRead:  return "want read";
    case TlsStatus::WantWrite: return "want write";
    case TlsStatus::Closed:    return "closed";
    case TlsStatus::Failed:    return "failed";
    }
    return "?";
}

// ---------------------------------------------------------------------------
// Context

CTlsServerContext::~CTlsServerContext() {
    SSL_CTX_free(ctx_);
}

bool CTlsServerContext::Load(const std::string& chainFile, const std::string& keyFile) {
    // The old context goes first, so a failed reload leaves nothing loaded. Connections already
    // made hold their own reference to it.
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
    error_.clear();
    ERR_clear_error();

    // Frees on every return whatever has been made so far; the OpenSSL free functions accept null,
    // so an early failure needs no special case.
    struct Owned {
        SSL_CTX*  ctx  = nullptr;
        BIO*      bio  = nullptr;
        X509*     leaf = nullptr;
        EVP_PKEY* key  = nullptr;
        ~Owned() { EVP_PKEY_free(key); X509_free(leaf); BIO_free(bio); SSL_CTX_free(ctx); }
    } o;
    auto fail = [&](const std::string& message) {
        error_ = message;
        const std::string detail = tlsTakeErrors();
        if (!detail.empty())
            error_ += " (" + detail + ")";
        return false;
    };

    o.ctx = SSL_CTX_new(TLS_server_method());
    if (!o.ctx)
        return fail("cannot make a TLS server context");
    SSL_CTX_set_min_proto_version(o.ctx, TLS1_2_VERSION);
    // Partial writes let Write report the bytes already sent instead of holding out for the whole
    // buffer. The moving buffer lets a repeated Write pass the same data at another address, which
    // OpenSSL otherwise refuses.
    SSL_CTX_set_mode(o.ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_options(o.ctx, SSL_OP_NO_RENEGOTIATION);

    // The chain: the server's certificate, then what vouches for it.
    o.bio = BIO_new_file(chainFile.c_str(), "r");
    if (!o.bio) {
        // errno is saved first, since the calls that follow may change it. The queue is emptied so
        // that fail does not add OpenSSL's wording of the same error.
        const int err = errno;
        ERR_clear_error();
        return fail("cannot read the certificate chain file " + quoted(chainFile) + ": " + std::strerror(err));
    }
    o.leaf = PEM_read_bio_X509_AUX(o.bio, nullptr, refusePassPhrase, nullptr);
    if (!o.leaf)
        return fail("the certificate chain file " + quoted(chainFile) + " holds no readable PEM certificate");
    if (SSL_CTX_use_certificate(o.ctx, o.leaf) != 1)
        return fail("the certificate in " + quoted(chainFile) + " cannot serve");
    SSL_CTX_clear_chain_certs(o.ctx);
    for (;;) {
        X509* extra = PEM_read_bio_X509(o.bio, nullptr, refusePassPhrase, nullptr);
        if (!extra) {
            const unsigned long last = ERR_peek_last_error();
            // Running out of certificates also shows up as an error. Only "no start line" means
            // that nothing more follows; any other reason means a certificate began and could not
            // be read.
            if (ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE) {
                ERR_clear_error();   // the end of the file
                break;
            }
            return fail("the certificate chain file " + quoted(chainFile) +
                        " holds a damaged certificate after the first");
        }
        // On success the context takes over the certificate, so it is freed here only on failure.
        if (SSL_CTX_add0_chain_cert(o.ctx, extra) != 1) {
            X509_free(extra);
            return fail("a certificate of the chain in " + quoted(chainFile) + " cannot serve");
        }
    }
    BIO_free(o.bio);

    // The key.
    o.bio = BIO_new_file(keyFile.c_str(), "r");
    if (!o.bio) {
        const int err = errno;
        ERR_clear_error();
        return fail("cannot read the key file " + quoted(keyFile) + ": " + std::strerror(err));
    }
    o.key = PEM_read_bio_PrivateKey(o.bio, nullptr, refusePassPhrase, nullptr);
    if (!o.key)
        return fail("the key file " + quoted(keyFile) +
                    " holds no readable PEM private key (damaged, or protected by a pass phrase)");
    // Checked before the key is installed, so that a mismatch gets a message naming both files.
    if (X509_check_private_key(o.leaf, o.key) != 1) {
        ERR_clear_error();
        return fail("the key in " + quoted(keyFile) + " does not belong to the certificate in " +
                    quoted(chainFile));
    }
    if (SSL_CTX_use_PrivateKey(o.ctx, o.key) != 1 || SSL_CTX_check_private_key(o.ctx) != 1)
        return fail("the key in " + quoted(keyFile) + " cannot serve");

    // Set only after every check has passed, which is why IsLoaded can simply test the pointer.
    // Clearing o.ctx keeps Owned from freeing the context now handed over.
    ctx_ = o.ctx;
    o.ctx = nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// Connection

CTlsServerConnection::~CTlsServerConnection() {
    SSL_free(ssl_);   // frees the socket BIO too; the descriptor stays open
}

bool CTlsServerConnection::Attach(const CTlsServerContext& context, int fd) {
    // Drops any earlier session and its failure, so one object can serve several sockets in turn.
    // It sends no close_notify; a caller who wants one calls Shutdown before this.
    SSL_free(ssl_);
    ssl_ = nullptr;
    fd_ = -1;
    failed_ = false;
    error_.clear();
    ERR_clear_error();
    if (!context.IsLoaded()) {
        error_ = "the TLS server context holds no certificate";
        return false;
    }
    if (fd < 0) {
        error_ = "no socket";
        return false;
    }
    const BIO_METHOD* method = socketBioMethod();
    BIO* bio = method ? BIO_new(method) : nullptr;
    SSL* ssl = bio ? SSL_new(context.ctx_) : nullptr;
    if (!ssl) {
        // The BIO does not belong to an SSL object yet, so it must be freed here.
        BIO_free(bio);
        error_ = "cannot set up TLS on the socket";
        const std::string detail = tlsTakeErrors();
        if (!detail.empty())
            error_ += " (" + detail + ")";
        return false;
    }
    socketBioOf(bio)->fd = fd;
    // From here the SSL object owns the BIO. Passing the same one for reading and writing uses up
    // a single reference, so there is no second free.
    SSL_set_bio(ssl, bio, bio);
    // The accept state is what lets Read or Write run the server handshake without a call to
    // Handshake.
    SSL_set_accept_state(ssl);
    ssl_ = ssl;
    fd_ = fd;
    return true;
}

// Must directly follow the OpenSSL call that gave result, because SSL_get_error also looks at the
// thread's error queue and the BIO's retry flags. Waiting and a clean close leave the connection
// usable; everything else marks it dead and stores a message that begins with step.
TlsStatus CTlsServerConnection::Finish(int result, const char* step) {
    const int code = SSL_get_error(ssl_, result);
    switch (code) {
    case SSL_ERROR_WANT_READ:   return TlsStatus::WantRead;
    case SSL_ERROR_WANT_WRITE:  return TlsStatus::WantWrite;
    case SSL_ERROR_ZERO_RETURN: return TlsStatus::Closed;
    default: break;
    }
    failed_ = true;
    std::string detail = tlsTakeErrors();
    // With the queue empty, the reason lies in the socket: the end of the stream is looked at
    // first, then the errno kept by the BIO.
    if (detail.empty() && code == SSL_ERROR_SYSCALL) {
        const SocketBio* s = socketBioOf(SSL_get_rbio(ssl_));
        if (s && s->eof)
            detail = "the peer closed the connection without closing TLS";
        else if (s && s->lastErrno != 0)
            detail = std::strerror(s->lastErrno);
    }
    if (detail.empty())
        detail = "TLS error " + std::to_string(code);
    error_ = std::string(step) + ": " + detail;
    return TlsStatus::Failed;
}

bool CTlsServerConnection::Usable() {
    if (!ssl_) {
        error_ = "no socket attached";
        return false;
    }
    return !failed_;   // the message of the failure stays
}

TlsStatus CTlsServerConnection::Handshake() {
    if (!Usable())
        return TlsStatus::Failed;
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_);
    if (r == 1)
        return TlsStatus::Done;
    return Finish(r, "handshake");
}

TlsStatus CTlsServerConnection::Read(void* buffer, size_t capacity, size_t* bytes) {
    // Zeroed before any check, so a caller sees 0 for every status but a successful transfer.
    if (bytes)
        *bytes = 0;
    if (!Usable() || !bytes || (!buffer && capacity > 0))
        return TlsStatus::Failed;
    if (capacity == 0)
        return TlsStatus::Done;
    // An old error in the queue could make SSL_get_error report a plain wait as a failure.
    ERR_clear_error();
    size_t got = 0;
    const int r = SSL_read_ex(ssl_, buffer, capacity, &got);
    if (r == 1) {
        *bytes = got;
        return TlsStatus::Done;
    }
    return Finish(r, "read");
}

TlsStatus CTlsServerConnection::Write(const void* data, size_t size, size_t* bytes) {
    if (bytes)
        *bytes = 0;
    if (!Usable() || !bytes || (!data && size > 0))
        return TlsStatus::Failed;
    if (size == 0)
        return TlsStatus::Done;
    ERR_clear_error();
    size_t sent = 0;
    const int r = SSL_write_ex(ssl_, data, size, &sent);
    if (r == 1) {
        *bytes = sent;
        return TlsStatus::Done;
    }
    return Finish(r, "write");
}

TlsStatus CTlsServerConnection::Shutdown() {
    if (!Usable())
        return TlsStatus::Failed;
    ERR_clear_error();
    const int r = SSL_shutdown(ssl_);
    if (r == 1)
        return TlsStatus::Done;
    // 0 is not an error and must not reach Finish: a later call goes on to look for the peer's
    // close_notify.
    if (r == 0)
        return TlsStatus::WantRead;   // ours is out; the peer's is still to come
    const TlsStatus status = Finish(r, "shutdown");
    // For the other calls a clean close by the peer is an ending of its own; here it is the goal.
    return status == TlsStatus::Closed ? TlsStatus::Done : status;
}

bool CTlsServerConnection::HandshakeDone() const {
    return ssl_ && SSL_is_init_finished(ssl_);
}

size_t CTlsServerConnection::Pending() const {
    if (!ssl_)
        return 0;
    // Counts only the record already decrypted; bytes still in the socket are not included.
    const int n = SSL_pending(ssl_);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

std::string CTlsServerConnection::Protocol() const {
    return HandshakeDone() ? SSL_get_version(ssl_) : "";
}
