// A fresh virtual PC with loopback lines, the UART driver and the port layer at their start.
#pragma once

#include <gtest/gtest.h>

#include "config/caller_info.h"
#include "platform/clock/event_wait.h"
#include "platform/clock/systime.h"
#include "platform/dos/exit.h"
#include "platform/dos/signals.h"
#include "platform/line/line.h"
#include "platform/pc/bus.h"
#include "serial/port_layer.h"
#include "serial/uart_driver.h"

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        systime::UseFakeClock({12, 0, 0, 0});
        signals::Reset();
        dos::ResetExit();
        pc::Reset();
        events::Reset();
        ResetCallerInfo();
        UartDriver = UartDriverState{};
        UartInit();
        PortLayerInit();
        PortTable table;
        PortGetDefaultTable(table);
        PortSetTable(table);
        com1 = &pc::AssignLoopback(1, 0x3F8, 4);
    }
    void TearDown() override {
        UartCloseAll();
        pc::Reset();
        events::Reset();
        signals::Reset();
        dos::ResetExit();
    }
    // Received bytes reach the ring at the next access to the bus.
    static void Settle() { pc::ServiceLines(); }
    static std::string ReadAll(std::uint8_t port) {
        std::string got;
        while ((UartDriver.Ports[port].Status & RxEmpty) == 0) got.push_back(static_cast<char>(UartRead(port)));
        return got;
    }
    line::Line* com1 = nullptr;
};
