// Telnet on a caller's socket, through libtelnet. The door is the server end: it offers to echo
// and to suppress go-ahead and asks for binary transmission both ways, so that the caller's
// terminal sends each key at once, shows nothing itself and passes every byte of code page 437.
// It agrees to nothing else: any other option the caller offers or asks for is refused.
//
// Received: negotiation, subnegotiation and other commands are taken out of the data, IAC IAC
// is one 255, CR NUL and CR LF are one CR (telnet's two ways of sending the Enter key). Sent:
// every 255 is doubled. A sequence split between two reads is completed by the second.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;  // libtelnet's protocol state

namespace telnet {

struct Session {
    telnet_t* tracker = nullptr;
    bool afterCr = false;  // the last data byte was a CR: a NUL or LF next is part of it
    bool compressionBegun = false;  // the caller started a compressed stream the door refused

    // Where the events of the call in progress put their bytes.
    std::string* data = nullptr;
    std::string* toPeer = nullptr;

    Session() = default;
    Session(const Session&) = delete;  // libtelnet holds the session's address
    Session& operator=(const Session&) = delete;
    ~Session();
};

// Starts the protocol and appends the door's opening requests to toPeer. False when libtelnet
// cannot start (out of memory).
bool Start(Session& session, std::string& toPeer);

// Takes bytes as they came from the peer: data goes to data, answers to the peer's requests to
// toPeer.
void Receive(Session& session, std::string_view received, std::string& data, std::string& toPeer);

// Appends data for the peer, with 255 doubled, to toPeer.
void Send(Session& session, std::string_view data, std::string& toPeer);

}  // namespace telnet
