#include "config/drop_file.h"

#include "config/caller_info.h"
#include "config/dropfiles/readers.h"
#include "config/upper_case.h"

void ReadDropFile() {
    CallerInfoRecord& c = CallerInfo;
    c.BaudRate = 0;
    switch (c.BbsKind) {
        case BbsType::Maintenance:
            MaintenanceRun();
            break;
        case BbsType::Local:
            LocalLogon();
            break;
        case BbsType::None:
            break;
        case BbsType::Quick:
        case BbsType::Rbbs:
        case BbsType::Dorinfo1:
            ReadDorinfo();
            break;
        case BbsType::DoorSys:
            ReadDoorSys();
            break;
        case BbsType::Wwiv:
            ReadChainTxt();
            break;
        case BbsType::Spitfire:
            ReadSfDoors();
            break;
        case BbsType::TwoAm:
            ReadJumper();
            break;
        case BbsType::TriBbs:
            ReadTriBbs();
            break;
        case BbsType::Phoenix:
            ReadInfoBbs();
            break;
        case BbsType::Pcb12:
            ReadPcb12();
            break;
        case BbsType::Pcb14:
        case BbsType::Pcb15:
            ReadPcb15();
            break;
        case BbsType::Door32:
            ReadDoor32();
            break;
    }
    c.FirstName = UpperCase(c.FirstName);
    c.LastName = UpperCase(c.LastName);
    c.AnsiEnabled = c.Graphics >= AnsiColor;
    // A negative TimeLeft stays as it is.
    if (static_cast<std::int32_t>(c.TimeLeft) > static_cast<std::int32_t>(c.MaxTime))
        c.TimeLeft = static_cast<std::int16_t>(c.MaxTime);
}
