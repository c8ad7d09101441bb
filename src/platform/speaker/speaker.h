// platform/speaker: tones for the program (speaker.h) on the Linux PC speaker (pc_speaker.h).
//
// The PC speaker: a tone until it is switched off. The host sounds the Linux PC speaker where
// the process may use it and is silent otherwise; the timing of tunes is kept either way because
// the program times them with delays. The recorder (tests) keeps each tone with its duration.
#pragma once

#include <cstdint>
#include <vector>

namespace speaker {

void Sound(std::uint16_t hz);
void NoSound();

struct Tone {
    std::uint16_t hz;  // 0: silence
    std::uint32_t ms;
    bool operator==(const Tone&) const = default;
};

// A tone or a silence lasts from the call that starts it to the next call that changes it;
// asking again for what is already sounding changes nothing. Durations come from
// systime::Milliseconds(), so the fake clock gives exact ones.
//
// The host sounds the PC speaker. A test build of the program may also hand every tone and
// silence to a sink once its duration is known: at the next change, or at the end of the
// program, where the speaker is also switched off.
using ToneSink = void (*)(const Tone& tone);
void UseHost(ToneSink sink = nullptr);
void UseRecorder();
// Tones and silences in order, each with the time until the next change (the last one up to now).
std::vector<Tone> Recorded();
void Reset();

}  // namespace speaker
