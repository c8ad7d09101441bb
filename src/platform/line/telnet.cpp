#include "platform/line/telnet.h"

#include <libtelnet.h>

namespace telnet {
namespace {

// What the door agrees to. libtelnet answers every request against this table and refuses
// options that are not in it.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},  // the door echoes; the caller's side must not
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void TakeData(Session& s, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        char c = bytes[i];
        if (s.afterCr && (c == '\0' || c == '\n')) {
            s.afterCr = false;
            continue;
        }
        s.afterCr = c == '\r';
        s.data->push_back(c);
    }
}

void OnEvent(telnet_t*, telnet_event_t* event, void* context) {
    Session& s = *static_cast<Session*>(context);
    switch (event->type) {
    case TELNET_EV_DATA:
        if (s.data != nullptr) TakeData(s, event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        if (s.toPeer != nullptr) s.toPeer->append(event->data.buffer, event->data.size);
        break;
    case TELNET_EV_COMPRESS:
        if (event->compress.state != 0) s.compressionBegun = true;
        break;
    default:
        // Negotiation was answered from the table; commands, subnegotiations and libtelnet's
        // complaints about a malformed stream are nothing the game needs.
        break;
    }
}

// Points the events at the call's strings for its duration.
struct Targets {
    Session& s;
    Targets(Session& session, std::string* data, std::string& toPeer) : s(session) {
        s.data = data;
        s.toPeer = &toPeer;
    }
    ~Targets() {
        s.data = nullptr;
        s.toPeer = nullptr;
    }
    Targets(const Targets&) = delete;
    Targets& operator=(const Targets&) = delete;
};

}  // namespace

Session::~Session() {
    if (tracker != nullptr) telnet_free(tracker);
}

bool Start(Session& s, std::string& toPeer) {
    if (s.tracker != nullptr) telnet_free(s.tracker);
    s.afterCr = false;
    s.tracker = telnet_init(Options, &OnEvent, 0, &s);
    if (s.tracker == nullptr) return false;
    Targets to(s, nullptr, toPeer);
    telnet_negotiate(s.tracker, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(s.tracker, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(s.tracker, TELNET_DO, TELNET_TELOPT_SGA);
    telnet_negotiate(s.tracker, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(s.tracker, TELNET_DO, TELNET_TELOPT_BINARY);
    return true;
}

void Receive(Session& s, std::string_view received, std::string& data, std::string& toPeer) {
    if (s.tracker == nullptr || received.empty()) return;
    Targets to(s, &data, toPeer);
    // One byte at a time: libtelnet inflates whatever follows a compression marker, even one the
    // door never agreed to, so the marker must be the last byte it is given. The door then goes
    // on with a fresh tracker and reads the caller's bytes as they come, whatever the split.
    for (char c : received) {
        telnet_recv(s.tracker, &c, 1);
        if (s.compressionBegun) {
            telnet_free(s.tracker);
            s.tracker = telnet_init(Options, &OnEvent, 0, &s);
            s.compressionBegun = false;
            if (s.tracker == nullptr) return;
        }
    }
}

void Send(Session& s, std::string_view data, std::string& toPeer) {
    if (s.tracker == nullptr) {
        toPeer.append(data);
        return;
    }
    Targets to(s, nullptr, toPeer);
    telnet_send(s.tracker, data.data(), data.size());
}

}  // namespace telnet
