#include "door/multitasker.h"

#include <fstream>
#include <utility>
#include <vector>

#include "door/door_start.h"
#include "door/local_view.h"
#include "platform/pc/bios.h"
#include "support/door_test_bed.h"

namespace {

using Call = std::pair<int, int>;  // interrupt number, AX on entry

std::vector<Call> Calls() {
    std::vector<Call> calls;
    for (const pc::InterruptCall& c : pc::InterruptLog())
        if (c.number == 0x15 || c.number == 0x21 || c.number == 0x28 || c.number == 0x2F)
            calls.emplace_back(c.number, c.number == 0x28 ? 0 : c.in.AX);
    return calls;
}

bool NoTerminal(bool) { return false; }
void NoView() {}

class Multitasker : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        LocalViewHooks.startTerminal = NoTerminal;
        LocalViewHooks.startHeadless = NoView;
    }
    void TearDown() override {
        ResetLocalViewHooks();
        DoorTestBed::TearDown();
    }
};

// Each multitasker's answers, from program start through the start-up report to a release of
// the time slice: what is asked, what the sysop is told, and which calls give the time back.
TEST_F(Multitasker, DetectionReportAndReleaseForEachSystem) {
    const std::vector<Call> dos4Probes = {{0x21, 0x3000}, {0x21, 0x2B01}, {0x2F, 0x1600}};
    const std::vector<Call> dos5Probes = {{0x21, 0x3000}, {0x21, 0x2B01}, {0x2F, 0x1600}, {0x21, 0x3306}};
    const std::vector<Call> dosIdle = {{0x28, 0}};
    const std::vector<Call> release = {{0x2F, 0x1680}};
    const struct {
        const char* name;
        pc::BiosAnswers answers;
        bool networkSwitch;
        int kind;
        const char* report;
        std::vector<Call> probes;
        std::vector<Call> releaseCalls;
    } cases[] = {
        {"host", {}, false, 0, "No Multiplexer Detected", dos4Probes, dosIdle},
        // DESQview's answer is ignored: OS/2 is not asked about it.
        {"OS/2 1.x", {.DosMajor = 10, .DesqviewAl = 0}, false, 3, "OS/2 Detected", {{0x21, 0x3000}},
         {{0x2F, 0x1680}, {0x28, 0}}},
        {"OS/2 2.x", {.DosMajor = 20}, false, 3, "OS/2 Detected", {{0x21, 0x3000}}, {{0x2F, 0x1680}, {0x28, 0}}},
        // Windows' answer is ignored: DESQview is found first.
        {"DESQview", {.DosMajor = 6, .DesqviewAl = 0x02, .WindowsAl = 0x03}, false, 1, "DESQview Detected",
         {{0x21, 0x3000}, {0x21, 0x2B01}},
         {{0x15, 0x101A}, {0x15, 0x1000}, {0x15, 0x1025}}},
        {"Windows 3.1", {.DosMajor = 6, .WindowsAl = 0x03}, false, 2, "Windows 3.xx Detected", dos4Probes, release},
        {"Windows 4", {.DosMajor = 7, .WindowsAl = 0x04}, false, 2, "Windows 3.xx Detected", dos4Probes, release},
        {"Windows absent, AL 1", {.WindowsAl = 0x01}, false, 0, "No Multiplexer Detected", dos4Probes, dosIdle},
        {"Windows absent, AL 80h", {.WindowsAl = 0x80}, false, 0, "No Multiplexer Detected", dos4Probes, dosIdle},
        {"Windows absent, AL FFh", {.WindowsAl = 0xFF}, false, 0, "No Multiplexer Detected", dos4Probes, dosIdle},
        {"Windows NT", {.DosMajor = 5, .DosMinor = 0, .TrueVersionAl = 0, .TrueVersionBx = 0x3205}, false, 4,
         "Win/NT Detected", dos5Probes, release},
        {"DOS 6.22", {.DosMajor = 6, .DosMinor = 22, .TrueVersionAl = 0, .TrueVersionBx = 0x1606}, false, 6,
         "Dos 5.0+ Detected", dos5Probes, dosIdle},
        {"DOS 6.22 /W", {.DosMajor = 6, .DosMinor = 22, .TrueVersionAl = 0, .TrueVersionBx = 0x1606}, true, 5,
         "Dos 5.0 with Network Detected", dos5Probes, release},
        // A true version below 5 (a DOS that reports 5 for an old program) is not DOS 5.
        {"DOS 5 set to report 4", {.DosMajor = 5, .TrueVersionAl = 0, .TrueVersionBx = 0x0004}, true, 0,
         "No Multiplexer Detected", dos5Probes, dosIdle},
        {"DOS 4", {.DosMajor = 4, .DosMinor = 1}, false, 0, "No Multiplexer Detected", dos4Probes, dosIdle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCallerInfo();
        crt::Reset();
        pc::Answers = c.answers;
        std::ofstream("Vexal.ctl", std::ios::binary) << "BBSTYPE LOCAL\r\n";
        dos::SetArguments(c.networkSwitch ? std::vector<std::string>{"vexal", "/F", "/W"}
                                          : std::vector<std::string>{"vexal", "/F"});
        pc::LogInterrupts(true);
        pc::ClearInterruptLog();
        DetectMultitasker();
        EXPECT_EQ(Calls(), c.probes);

        DoorStart("Vexal.ctl");
        EXPECT_EQ(MultitaskerKind, c.kind);
        EXPECT_EQ(RowFrom(1, 1), c.report);
        EXPECT_EQ(crt::CellAt(1, 1).attr, 0x02);  // green on black

        pc::ClearInterruptLog();
        ReleaseTimeSlice();
        EXPECT_EQ(Calls(), c.releaseCalls);
        pc::LogInterrupts(false);
        dos::ExitProc = nullptr;
    }
}

class Report : public DoorTestBed {
protected:
    void SetUp() override {
        DoorTestBed::SetUp();
        RemoteCaller();
    }
};

// The caller gets the colour changes only; the sysop reads the text, and the driver's
// identification when a resident driver is in use.
TEST_F(Report, TextStaysLocalAndTheIdentLineNeedsAResidentDriver) {
    const struct {
        bool fossil, digi;
        const char* sent;
        bool identShown;
    } cases[] = {
        {false, false, "\x1b[32m\x1b[0m", false},
        {true, false, "\x1b[32m\x1b[1;32m\x1b[0m", true},
        {false, true, "\x1b[32m\x1b[1;32m\x1b[0m", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fossil ? "FOSSIL" : c.digi ? "DigiBoard" : "internal");
        crt::Reset();
        CallerInfo.UseFossil = c.fossil;
        CallerInfo.UseDigi = c.digi;
        ReportMultitasker("X00 FOSSIL driver");
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(RowFrom(1, 1), "No Multiplexer Detected");
        EXPECT_EQ(RowFrom(2, 1), c.identShown ? "X00 FOSSIL driver" : "");
        if (c.identShown) {
            EXPECT_EQ(crt::CellAt(1, 2).attr, 0x0A);  // light green
        }
        EXPECT_EQ(DoorState.CurFg, 7);
        EXPECT_EQ(DoorState.CurBg, 0);
        EXPECT_EQ(crt::TextAttr(), 0x07);
    }
}

TEST_F(Report, LocalRunSendsNothing) {
    CallerInfo.LocalMode = true;
    ReportMultitasker("");
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(RowFrom(1, 1), "No Multiplexer Detected");
}

}  // namespace
