// The caller's path through the port layer, the UART driver and the virtual PC: bytes per second
// out and in, and how many host writes a screenful costs on a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "platform/line/host_line_support.h"
#include "platform/line/line.h"

namespace {

using host_line::StartDriver;

void OpenPort() {
    PortUseInternal();
    PortOpen(1);
    PortSetSpeed(115200);
}

void SendThroughLoopback(benchmark::State& state) {
    StartDriver();
    line::Line& l = pc::AssignLoopback(1, 0x3F8, 4);
    OpenPort();
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) PortSend(static_cast<std::uint8_t>('A' + i % 26));
        PortFlush();
        pc::ServiceLines();
        benchmark::DoNotOptimize(line::LoopbackTakeSent(l));
    }
    state.SetBytesProcessed(state.iterations() * 2000);
    UartCloseAll();
    pc::Reset();
}
BENCHMARK(SendThroughLoopback);

void ReceiveThroughLoopback(benchmark::State& state) {
    StartDriver();
    line::Line& l = pc::AssignLoopback(1, 0x3F8, 4);
    OpenPort();
    const std::string burst(1000, 'k');
    for (auto _ : state) {
        line::LoopbackInject(l, burst);
        pc::ServiceLines();
        std::uint8_t ch = 0;
        while (PortCharWaiting()) PortReceive(ch);
        benchmark::DoNotOptimize(ch);
    }
    state.SetBytesProcessed(state.iterations() * 1000);
    UartCloseAll();
    pc::Reset();
}
BENCHMARK(ReceiveThroughLoopback);

void ScreenToPseudoTerminal(benchmark::State& state) {
    StartDriver();
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    pc::AssignLine(1, 0x3F8, 4, name);
    OpenPort();
    line::Line& l = pc::ComLine(1);
    std::uint64_t writesBefore = l.hostWrites;
    std::string screen;
    for (int i = 0; i < 2000; ++i) screen.push_back(static_cast<char>('A' + i % 26));
    const bool inBlocks = state.range(0) != 0;
    char buffer[8192];
    for (auto _ : state) {
        if (inBlocks)
            PortSendBlock(screen);
        else
            for (char c : screen) PortSend(static_cast<std::uint8_t>(c));
        PortFlush();
        line::Flush(l);
        while (read(master, buffer, sizeof buffer) > 0) {
        }
    }
    state.SetBytesProcessed(state.iterations() * 2000);
    state.counters["host writes per screen"] =
        static_cast<double>(l.hostWrites - writesBefore) / static_cast<double>(state.iterations());
    UartCloseAll();
    pc::Reset();
    close(master);
    close(slave);
}
BENCHMARK(ScreenToPseudoTerminal)->ArgName("blocks")->Arg(0)->Arg(1);  // byte by byte, and as the door sends

}  // namespace

BENCHMARK_MAIN();
