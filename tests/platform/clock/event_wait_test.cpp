// The idle wait's flushes: which sources they prepare, and a prepare that flushes again.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock/event_wait.h"

namespace {

std::string prepared;  // the names of the sources in the order they were prepared

struct Named {
    char name;
    void (*then)() = nullptr;  // what its prepare does after noting itself
};

int Prepare(void* context, short* wanted) {
    const auto* source = static_cast<const Named*>(context);
    prepared += source->name;
    *wanted = 0;
    if (source->then != nullptr) source->then();
    return -1;
}

events::Source SourceOf(Named& n) { return events::Source{&n, &Prepare, nullptr, nullptr}; }

class EventFlush : public ::testing::Test {
protected:
    void SetUp() override {
        events::Reset();
        prepared.clear();
    }
    void TearDown() override { events::Reset(); }
};

TEST_F(EventFlush, FlushFirstPreparesOnlyTheSourcesAddedFirst) {
    Named screen{'s'}, line{'L'}, keys{'k'}, second{'M'};
    events::Add(SourceOf(screen));
    events::AddFirst(SourceOf(line));
    events::Add(SourceOf(keys));
    events::AddFirst(SourceOf(second));
    const struct {
        void (*flush)();
        const char* prepared;
    } cases[] = {{&events::FlushFirst, "LM"}, {&events::Flush, "LMsk"}};
    for (const auto& c : cases) {
        prepared.clear();
        c.flush();
        EXPECT_EQ(prepared, c.prepared);
    }
    events::Reset();
    prepared.clear();
    events::Add(SourceOf(screen));
    events::FlushFirst();  // nothing was added first
    EXPECT_EQ(prepared, "");
}

Named added{'d'};
bool flushedAgain = false;
void AddAndFlushAgain() {
    if (flushedAgain) return;
    flushedAgain = true;
    events::Add(SourceOf(added));
    events::Flush();
}

TEST_F(EventFlush, APrepareThatAddsASourceAndFlushesAgainLeavesTheOuterFlushAsItBegan) {
    Named a{'a', &AddAndFlushAgain}, b{'b'}, c{'c'};
    events::AddFirst(SourceOf(a));
    events::Add(SourceOf(b));
    events::Add(SourceOf(c));
    flushedAgain = false;
    events::Flush();
    // The inner flush sees the added source; the outer one goes on with the sources it began with.
    EXPECT_EQ(prepared, "a" "abcd" "bc");
}

}  // namespace
