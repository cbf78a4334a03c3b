/*
 * Checks, under a time bound, that a unix-socket D-Bus answers. UnixBusSocket picks the socket out
 * of an address list. ProbeBus connects without blocking and sends the EXTERNAL authentication
 * line; once the bus says OK, it sends BEGIN and a Hello message built by hand. One step lambda,
 * called again and again by WaitUntil, sends whatever is left to send and reads whatever has come,
 * so the exchange moves on whichever way the socket is ready. After authentication, any whole
 * 16-byte header counts as an answer; the reply itself is never parsed.
 */
#include "system/bus_probe.h"
#include "system/unique_fd.h"
#include "system/wait_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace
{

// A bus answers with a line of a few dozen bytes, then a reply of a few hundred: anything
// longer before the reply is not a bus.
constexpr std::size_t PROBE_ANSWER_LIMIT = 4096;

// Appends NUL bytes until the size is a multiple of to, since D-Bus aligns each value to its size
// from the start of the message; for example, a size of 13 padded to 4 becomes 16.
void Pad(std::string& message, std::size_t to)
{
    while (message.size() % to != 0)
        message += '\0';
}

void PutUint32(std::string& message, std::uint32_t value)
{
    Pad(message, 4);
    for (int shift = 0; shift < 32; shift += 8)
        message += static_cast<char>((value >> shift) & 0xFF);
}

// org.freedesktop.DBus.Hello, little-endian, serial 1, no body.
std::string HelloMessage()
{
    // Endianness 'l', message type 1 (method call), no flags, protocol version 1.
    std::string message = {'l', 1, 0, 1};
    PutUint32(message, 0); // body length
    PutUint32(message, 1); // serial
    std::string fields;
    const auto field = [&](char code, char type, std::string_view value)
    {
        // Each header field is a struct aligned to 8: its code byte, a one-letter variant
        // signature (length 1, letter, NUL), then the value as length, bytes and NUL. The fields
        // start at message offset 16, so aligning within fields matches alignment in the message.
        Pad(fields, 8);
        fields += code;
        fields += '\1';
        fields += type;
        fields += '\0';
        PutUint32(fields, static_cast<std::uint32_t>(value.size()));
        fields += value;
        fields += '\0';
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    field(6, 's', "org.freedesktop.DBus");
    PutUint32(message, static_cast<std::uint32_t>(fields.size()));
    Pad(message, 8);
    message += fields;
    Pad(message, 8);
    return message;
}

// The line starts with the single NUL byte the protocol requires. EXTERNAL gives the user as the
// hex of the ASCII text of the decimal effective uid, so uid 1000 becomes 31303030.
std::string AuthLine()
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (const char c : std::to_string(::geteuid()))
        (hex += HEX[(c >> 4) & 0xF]) += HEX[c & 0xF];
    return std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
}

} // namespace

std::string UnixBusSocket(std::string_view addresses)
{
    for (std::size_t start = 0; start <= addresses.size();)
    {
        // Addresses are split on ';'. After the last one, start becomes size + 1 and the loop
        // ends; an empty list still makes one pass over an empty address.
        const std::size_t end = std::min(addresses.find(';', start), addresses.size());
        const std::string_view address = addresses.substr(start, end - start);
        start = end + 1;
        if (!address.starts_with("unix:"))
            continue;
        // Pairs start after the 5 characters of "unix:" and are split on ','. The first path= or
        // abstract= with a non-empty value wins.
        for (std::size_t key = 5; key < address.size();)
        {
            const std::size_t comma = std::min(address.find(',', key), address.size());
            const std::string_view pair = address.substr(key, comma - key);
            key = comma + 1;
            // Escapes (%xx) are not undone: a path that needs them is not probed.
            if (pair.find('%') != std::string_view::npos)
                continue;
            if (pair.starts_with("path=") && pair.size() > 5)
                return std::string(pair.substr(5));
            if (pair.starts_with("abstract=") && pair.size() > 9)
                return std::string(1, '\0') + std::string(pair.substr(9));
        }
    }
    return {};
}

EBusProbe ProbeBus(const std::string& socketPath, Milliseconds limit)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path))
        return EBusProbe::Missing;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    // A path's length counts its terminating NUL; an abstract name's does not, because every byte
    // counted belongs to the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size() +
                                               (socketPath.front() == '\0' ? 0 : 1));
    const CUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return EBusProbe::Missing;
    // On this non-blocking socket, a connect still in progress (EINPROGRESS, or EAGAIN when the
    // listener's backlog is full) is let through and finished by waiting on poll.
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
        errno != EINPROGRESS && errno != EAGAIN)
        return EBusProbe::Missing;

    std::string pending = AuthLine();
    std::string answer;
    bool authenticated = false;
    bool failed = false;
    // Readable, and writable while something is left to send.
    const auto watch = [&]
    { return pollfd{fd.Get(), static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0}; };
    // Returns true to end the wait, either with failed set or with a header received; false keeps
    // waiting.
    const auto step = [&]
    {
        pollfd entry = watch();
        if (::poll(&entry, 1, 0) < 0)
            return failed = true;
        if (!pending.empty() && (entry.revents & POLLOUT))
        {
            const ssize_t sent = ::send(fd.Get(), pending.data(), pending.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno != EAGAIN && errno != EINTR)
                return failed = true;
            if (sent > 0)
                pending.erase(0, static_cast<std::size_t>(sent));
        }
        if (!(entry.revents & (POLLIN | POLLHUP | POLLERR)))
            return false;
        char buffer[512];
        const ssize_t got = ::recv(fd.Get(), buffer, sizeof buffer, 0);
        // EAGAIN and EINTR leave failed false and return false, so a later step reads again; any
        // other error fails the probe.
        if (got < 0)
            return failed = errno != EAGAIN && errno != EINTR;
        if (got == 0 || answer.size() + static_cast<std::size_t>(got) > PROBE_ANSWER_LIMIT)
            return failed = true;
        answer.append(buffer, static_cast<std::size_t>(got));
        if (!authenticated)
        {
            const std::size_t line = answer.find("\r\n");
            if (line == std::string::npos)
                return false;
            // The first line must be "OK " followed by the server's id; REJECTED or anything else
            // fails.
            if (!answer.starts_with("OK "))
                return failed = true;
            authenticated = true;
            // The OK line is dropped so that only the bytes after it count toward the 16-byte
            // header test.
            answer.erase(0, line + 2);
            pending += "BEGIN\r\n" + HelloMessage();
        }
        // Any whole message header back (the reply to Hello, or an error) is an answer.
        return answer.size() >= 16;
    };
    // A false from WaitUntil and a step that set failed both give Silent: the socket accepted but
    // gave no usable answer.
    if (!WaitUntil(step, limit, watch))
        return EBusProbe::Silent;
    return failed ? EBusProbe::Silent : EBusProbe::Answers;
}
