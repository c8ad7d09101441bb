// Any bytes from a caller's socket, through the telnet filter and the UTF-8 fold, and any bytes
// from a caller's line through the key decoder. The first byte picks where the rest is split in
// two reads: split or whole, the outcome must be the same, and no filter may give more bytes (or
// keys) than it took.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/key_sequences.h"
#include "platform/dos/cp437.h"
#include "platform/line/telnet.h"

namespace {

struct Outcome {
    std::string data, answers, folded, keys;
};

void Decode(KeyDecoderRecord& d, std::string_view bytes, std::string& keys) {
    for (char c : bytes) {
        FeedKeyByte(d, static_cast<std::uint8_t>(c), 0);
        char key = 0;
        while (TakeKey(d, key, 0)) keys += key;
    }
}

Outcome Feed(std::string_view first, std::string_view second) {
    Outcome o;
    telnet::Session s;
    std::string opening;
    if (!telnet::Start(s, opening)) std::abort();
    telnet::Receive(s, first, o.data, o.answers);
    telnet::Receive(s, second, o.data, o.answers);
    cp437::Utf8Reader reader;
    cp437::FoldUtf8(reader, first, o.folded);
    cp437::FoldUtf8(reader, second, o.folded);
    KeyDecoderRecord keys;
    Decode(keys, first, o.keys);
    Decode(keys, second, o.keys);
    char key = 0;
    while (TakeKey(keys, key, SequenceWaitMs)) o.keys += key;  // a lone ESC at the end
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    std::string_view in(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    std::size_t at = bytes[0] % (in.size() + 1);
    Outcome whole = Feed(in, {});
    Outcome split = Feed(in.substr(0, at), in.substr(at));
    if (whole.data.size() > in.size() || whole.folded.size() > in.size() || whole.keys.size() > in.size()) std::abort();
    if (whole.data != split.data || whole.answers != split.answers || whole.folded != split.folded ||
        whole.keys != split.keys)
        std::abort();
    return 0;
}
