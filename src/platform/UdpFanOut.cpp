#include "platform/UdpFanOut.h"

#include "platform/DebugTrace.h"
#include "platform/UdpSocket.h"

#include <liburing.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace zelmora {
namespace {

constexpr int kSendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

// A ring that cannot send messages would fail every datagram of every frame.
bool SupportsSendMessage(io_uring& ring)
{
    io_uring_probe* probe = io_uring_get_probe_ring(&ring);
    const bool supported = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_SENDMSG);
    if (probe != nullptr)
        io_uring_free_probe(probe);
    return supported;
}

void NoteResult(std::span<int> errors, size_t index, int error)
{
    if (!errors.empty())
        errors[index] = error;
}

} // namespace

// The ring and, per entry, the message header and address the kernel reads
// while the entry is submitted. Every message points at the one iovec of the
// datagram being fanned out.
struct UdpFanOut::Ring {
    io_uring uring{};
    iovec payload{};
    std::array<msghdr, RingEntries> messages{};
    std::array<sockaddr_in, RingEntries> addresses{};
};

UdpFanOut::UdpFanOut(bool useRing)
{
    if (!useRing)
        return;
    auto ring = std::make_unique<Ring>();
    // Submit every entry even when one of them fails at once (a closed
    // socket), so that a frame's count of completions is known.
    io_uring_params params{};
    params.flags = IORING_SETUP_SUBMIT_ALL;
    int error = io_uring_queue_init_params(RingEntries, &ring->uring, &params);
    if (error == -EINVAL) {
        params = {};
        error = io_uring_queue_init_params(RingEntries, &ring->uring, &params);
    }
    if (error < 0) {
        WriteDebugOutput(std::string("UdpFanOut: io_uring unavailable (") + std::strerror(-error) +
                         "); one send call per datagram.");
        return;
    }
    if (!SupportsSendMessage(ring->uring)) {
        WriteDebugOutput("UdpFanOut: io_uring cannot send datagrams here; one send call per datagram.");
        io_uring_queue_exit(&ring->uring);
        return;
    }
    m_ring = std::move(ring);
}

UdpFanOut::~UdpFanOut()
{
    if (m_ring)
        io_uring_queue_exit(&m_ring->uring);
}

int UdpFanOut::Send(const void* data, size_t length, std::span<const UdpDestination> to, std::span<int> errors)
{
    if (!errors.empty())
        errors = errors.first(to.size());
    return m_ring ? SendByRing(data, length, to, errors) : SendOneByOne(data, length, to, errors);
}

int UdpFanOut::SendOneByOne(const void* data, size_t length, std::span<const UdpDestination> to,
                            std::span<int> errors)
{
    int failed = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        const sockaddr_in address = MakeSocketAddress(to[i].address, to[i].port);
        const bool sent = ::sendto(to[i].socket, data, length, kSendFlags, reinterpret_cast<const sockaddr*>(&address),
                                   sizeof address) >= 0;
        NoteResult(errors, i, sent ? 0 : errno);
        if (!sent)
            ++failed;
    }
    return failed;
}

// Chunks of RingEntries: each chunk's entries are prepared, submitted in one
// call and all reaped before the next, so the headers can be reused. A
// non-blocking send completes while it is submitted, so the reaping does not
// wait in practice. Should the ring ever refuse a submission, it is given up
// and the rest (and every later frame) goes one sendto at a time.
int UdpFanOut::SendByRing(const void* data, size_t length, std::span<const UdpDestination> to,
                          std::span<int> errors)
{
    Ring& ring = *m_ring;
    ring.payload = {const_cast<void*>(data), length};
    int failed = 0;
    size_t done = 0;
    while (done < to.size()) {
        const auto count = static_cast<unsigned>(std::min<size_t>(RingEntries, to.size() - done));
        for (unsigned i = 0; i < count; ++i) {
            ring.addresses[i] = MakeSocketAddress(to[done + i].address, to[done + i].port);
            msghdr& message = ring.messages[i];
            message = {};
            message.msg_name = &ring.addresses[i];
            message.msg_namelen = sizeof ring.addresses[i];
            message.msg_iov = &ring.payload;
            message.msg_iovlen = 1;
            io_uring_sqe* entry = io_uring_get_sqe(&ring.uring);
            io_uring_prep_sendmsg(entry, to[done + i].socket, &message, kSendFlags);
            io_uring_sqe_set_data64(entry, done + i);
            // Until its completion says otherwise: an entry never reaped was not known to be sent.
            NoteResult(errors, done + i, EIO);
        }
        unsigned submitted = 0;
        int result = 0;
        while (submitted < count && ((result = io_uring_submit(&ring.uring)) > 0 || result == -EINTR))
            submitted += static_cast<unsigned>(std::max(result, 0));
        for (unsigned reaped = 0; reaped < submitted;) {
            io_uring_cqe* completion = nullptr;
            const int waited = io_uring_wait_cqe(&ring.uring, &completion);
            if (waited == -EINTR)
                continue;
            if (waited < 0) {
                // Cannot happen with a working ring; keep the count honest.
                failed += static_cast<int>(submitted - reaped);
                break;
            }
            if (completion->res < 0)
                ++failed;
            NoteResult(errors, io_uring_cqe_get_data64(completion), completion->res < 0 ? -completion->res : 0);
            io_uring_cqe_seen(&ring.uring, completion);
            ++reaped;
        }
        if (submitted < count) {
            WriteDebugOutput(std::string("UdpFanOut: io_uring submission failed (") + std::strerror(-result) +
                             "); one send call per datagram from now on.");
            io_uring_queue_exit(&ring.uring);
            m_ring.reset();
            const size_t rest = done + submitted;
            return failed + SendOneByOne(data, length, to.subspan(rest), errors.empty() ? errors : errors.subspan(rest));
        }
        done += count;
    }
    return failed;
}

} // namespace zelmora
