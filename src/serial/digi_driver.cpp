#include "serial/digi_driver.h"

bool DigiTxReady = false;

bool DigiOpen(std::uint16_t) {
    DigiTxReady = false;
    return false;
}
void DigiSetSpeed(std::uint16_t) {}
void DigiTransmit(std::uint16_t, std::uint8_t) {}
bool DigiDataReady(std::uint16_t) { return false; }
std::uint8_t DigiReceive(std::uint16_t) { return 0; }
bool DigiCarrier(std::uint16_t) { return false; }
void DigiFlush(std::uint16_t) {}
Text DigiIdent() { return Text{}; }
