#include "serial/fossil_driver.h"

void FossilDeinitialise(std::uint16_t) {}
bool FossilInitialise(std::uint16_t) { return false; }
void FossilPurgeOutput(std::uint16_t) {}
void FossilPurgeInput(std::uint16_t) {}
void FossilSetSpeed(std::uint16_t, std::int32_t, bool) {}
void FossilTransmit(std::uint16_t, std::uint8_t) {}
bool FossilDataReady(std::uint16_t) { return false; }
std::uint8_t FossilReceive(std::uint16_t) { return 0; }
bool FossilCarrier(std::uint16_t) { return false; }
void FossilFlush(std::uint16_t) {}
void FossilDriverInfo(std::uint16_t, FossilInfo& info) { info = FossilInfo{}; }
