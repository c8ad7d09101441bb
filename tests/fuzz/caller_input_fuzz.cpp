// Any bytes from a caller's socket, through the telnet filter and the UTF-8 fold. The first byte
// picks where the rest is split in two reads: split or whole, the outcome must be the same, and
// neither filter may give more bytes than it took.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/cp437.h"
#include "platform/line/telnet.h"

namespace {

struct Outcome {
    std::string data, answers, folded;
};

Outcome Feed(std::string_view first, std::string_view second) {
    Outcome o;
    telnet::Session s;
    std::string opening;
    telnet::Start(s, opening);
    telnet::Receive(s, first, o.data, o.answers);
    telnet::Receive(s, second, o.data, o.answers);
    cp437::Utf8Reader reader;
    cp437::FoldUtf8(reader, first, o.folded);
    cp437::FoldUtf8(reader, second, o.folded);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    std::string_view in(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    std::size_t at = bytes[0] % (in.size() + 1);
    Outcome whole = Feed(in, {});
    Outcome split = Feed(in.substr(0, at), in.substr(at));
    if (whole.data.size() > in.size() || whole.folded.size() > in.size()) std::abort();
    if (whole.data != split.data || whole.answers != split.answers || whole.folded != split.folded) std::abort();
    return 0;
}
